#pragma once

#include "real48/real48.h"

#include <ostream>

namespace pd {

// GoogleTest prints Real48 values and words the way the tables are written:
// "0083 0000 A000".
inline void PrintTo(const Real48::Words& w, std::ostream* os) { *os << to_words_string(Real48::from_words(w)); }

inline void PrintTo(const Real48& x, std::ostream* os) { *os << to_string(x); }

}  // namespace pd
