#pragma once

#include "platform/recording/recording_platform.h"
#include "sweep/sweep.h"
#include "sweep/variants.h"

#include <functional>
#include <memory>

namespace pd::testing_support {

// Runs a whole program on a recording platform and returns the platform as
// the program left it. set_up may script keys, enable the log and the like.
inline std::unique_ptr<RecordingPlatform> run_recorded(const SweepVariant& variant,
                                                       const std::function<void(RecordingPlatform&)>& set_up = {})
{
    auto platform = std::make_unique<RecordingPlatform>();
    if (set_up)
        set_up(*platform);
    try {
        run_sweep(*platform, variant);
    } catch (const ProcessExit&) {
        // recorded by the platform
    }
    return platform;
}

inline Real48 words(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2) { return Real48::from_words(w0, w1, w2); }

}  // namespace pd::testing_support
