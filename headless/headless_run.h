#pragma once

#include "platform/recording/recording_platform.h"
#include "real48/lanes.h"
#include "sweep/variants.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pd {

// One headless run of a program: the final screen and what the sweep did.
struct HeadlessRun {
    RecordingPlatform platform;  // the final screen and its counters
    std::vector<std::uint32_t> rows_per_column;
    std::uint64_t divergence_marks = 0;
    std::array<std::uint64_t, 16> crossing_pixels_by_colour{};
    std::int64_t wall_time_us = 0;
    std::string kernel;  // the name of the lane kernel that ran
};

struct HeadlessOptions {
    std::optional<std::uint64_t> key_at_poll;  // a key becomes waiting just before this poll
    // The lanes a column's orbits are computed in (supported by the CPU);
    // the fastest the CPU has when null.
    const lanes::Kernel* kernel = nullptr;
};

// Runs the whole program for `variant` on the recording backend, the way the
// program runs on a screen, until it ends.
std::unique_ptr<HeadlessRun> run_headless(const SweepVariant& variant, const HeadlessOptions& options = {});

// The figures of a run as one JSON object.
nlohmann::ordered_json stats_json(const std::string& program, const SweepVariant& variant, const HeadlessRun& result);

}  // namespace pd
