#pragma once

#include <immintrin.h>

// The floating-point settings the x86 double lanes rely on, for as long as
// the object lives: round to nearest, no flush to zero and no denormals
// taken as zero, every exception masked; the caller's settings (and flags)
// come back at the end. MXCSR is baseline x86-64, so this needs no target
// region of its own.
namespace pd::lanes {

class SseRoundToNearest {
public:
    SseRoundToNearest() { _mm_setcsr(0x1F80); }
    ~SseRoundToNearest() { _mm_setcsr(m_saved); }
    SseRoundToNearest(const SseRoundToNearest&) = delete;
    SseRoundToNearest& operator=(const SseRoundToNearest&) = delete;

private:
    unsigned m_saved = _mm_getcsr();
};

}  // namespace pd::lanes
