#pragma once

#include "platform/recording/recording_platform.h"
#include "sweep/reference_sweep.h"
#include "sweep/sweep.h"
#include "sweep/variants.h"

#include <functional>
#include <memory>

namespace pd::testing_support {

using SweepRun = void (*)(Platform&, const SweepVariant&);

// Runs a whole program on a recording platform and returns the platform as
// the program left it. set_up may script keys, enable the log and the like;
// `run` is run_sweep, or run_reference_sweep for variants only it runs.
inline std::unique_ptr<RecordingPlatform> run_recorded(const SweepVariant& variant,
                                                       const std::function<void(RecordingPlatform&)>& set_up = {},
                                                       SweepRun run = &run_sweep)
{
    auto platform = std::make_unique<RecordingPlatform>();
    if (set_up)
        set_up(*platform);
    try {
        run(*platform, variant);
    } catch (const ProcessExit&) {
        // recorded by the platform
    }
    return platform;
}

// The same on the row-by-row reference.
inline std::unique_ptr<RecordingPlatform>
run_reference_recorded(const SweepVariant& variant, const std::function<void(RecordingPlatform&)>& set_up = {})
{
    return run_recorded(variant, set_up, &run_reference_sweep);
}

inline Real48 words(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2) { return Real48::from_words(w0, w1, w2); }

}  // namespace pd::testing_support
