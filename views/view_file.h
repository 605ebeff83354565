#pragma once

#include "views/view.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>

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
//
// "overflow" says how an orbit that leaves the range of Real48 (possible
// with the divergence test off) is drawn: "stop" ends the render there, as
// the programs stop, and "mark" draws its pixel in the overflow colour and
// goes on. A file saved where orbits were marked says so, so that it draws
// the picture it was saved from; a file without the field means "stop".

struct ViewReading {
    std::array<std::string, 2> param;
    std::array<std::string, 2> start;
};

// Readings of the view's first and end values.
ViewReading reading_of(const View& view);

enum class ViewOverflow : std::uint8_t { stop, mark };

// The view's JSON object; "overflow" is written when `overflow` is given.
nlohmann::ordered_json view_to_json(const View& view, const ViewReading& reading,
                                    std::optional<ViewOverflow> overflow = std::nullopt);
inline nlohmann::ordered_json view_to_json(const View& view) { return view_to_json(view, reading_of(view)); }

// The view in the JSON value, or one line naming the first field that is
// missing, unknown or malformed, or why the view cannot be drawn. Where
// `overflow` is given it receives the file's overflow handling.
Checked<View> view_from_json(const nlohmann::json& json, ViewOverflow* overflow = nullptr);

// A view file is small and flat: larger files, and values nested deeper
// (the reading's texts lie at depth 3), are refused before they are built.
inline constexpr std::size_t max_view_file_bytes = std::size_t{1} << 20;
inline constexpr int max_view_nesting = 4;

// The view in the text of a view file. Errors are one line that starts with
// the file's name and quotes no more than a short piece of the text.
Checked<View> view_from_text(std::string_view text, std::string_view file_name, ViewOverflow* overflow = nullptr);

// Reads and checks a view file. Only a regular file is read (a FIFO, a
// device or a folder is refused before it is opened for reading), and only
// up to max_view_file_bytes. Errors start with the file name.
Checked<View> read_view_file(const std::filesystem::path& path, ViewOverflow* overflow = nullptr);

// The same from an open descriptor, such as standard input, read to its end
// and no further than max_view_file_bytes; `name` names it in errors.
Checked<View> read_view_input(int fd, std::string_view name, ViewOverflow* overflow = nullptr);

// Writes the view file; returns the empty text, or one line saying why not.
std::string write_view_file(const std::filesystem::path& path, const View& view, const ViewReading& reading,
                            std::optional<ViewOverflow> overflow = std::nullopt);

}  // namespace pd
