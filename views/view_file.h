#pragma once

#include "views/view.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>

namespace pd {

// A view file is one JSON object that holds every constant as its three
// words, so that a view draws the same picture anywhere:
//
//   {"map": "logistic", "iterations": 8, "width": 1920, "height": 1080,
//    "param_first": "0083 0000 A000", "param_step": "...", "param_end": "...",
//    "param_end_test": "greater", "start_first": "...", ..., "row_base": "...",
//    "divergence_colour": 14, "pixel_on_hit": false, "label": false,
//    "reading": {"param": ["-5", "7.8"], "start": ["-1", "2"]}}
//
// Words are upper-case hexadecimal, low word first, one blank apart.
// divergence_colour null means no divergence test. "reading" is for people:
// the decimal texts the region was given as (or decimal readings of the
// first and end values); it is written, and ignored when read.

struct ViewReading {
    std::array<std::string, 2> param;
    std::array<std::string, 2> start;
};

// Readings of the view's first and end values.
ViewReading reading_of(const View& view);

nlohmann::ordered_json view_to_json(const View& view, const ViewReading& reading);
inline nlohmann::ordered_json view_to_json(const View& view) { return view_to_json(view, reading_of(view)); }

// The view in the JSON value, or one line naming the first field that is
// missing, unknown or malformed, or why the view cannot be drawn.
Checked<View> view_from_json(const nlohmann::json& json);

// Reads and checks a view file. Errors start with the file name.
Checked<View> read_view_file(const std::filesystem::path& path);

// Writes the view file; returns the empty text, or one line saying why not.
std::string write_view_file(const std::filesystem::path& path, const View& view, const ViewReading& reading);

}  // namespace pd
