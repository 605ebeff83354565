#pragma once

#include "checked/checked.h"

#include <filesystem>
#include <string>

namespace pd {

// Makes `folder` a folder this process can write into, creating it and its
// parents where they are missing (as mkdir -p does); or one line on why not:
// "cannot create directory D: ...", "cannot write into D: it is not a
// directory", "cannot write into directory D: ...", with D cut and escaped
// for a message.
Checked<void> prepare_output_folder(const std::filesystem::path& folder);

}  // namespace pd
