#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "x_session.h"

// Reading the 640 x 480 screen out of a window, and comparing screens.
namespace pd::e2e {

inline constexpr std::uint32_t unseen = 0xFF000000;  // a screen pixel outside a small window

// A rectangle of screen pixels, both corners included.
struct Area {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
inline constexpr Area nowhere{0, 0, -1, -1};

// Where the screen lies in a window of this size: the largest whole scale
// that fits (at least 1), centred.
struct Placement {
    int scale, left, top;
};
Placement placement_in(int window_width, int window_height);

// The screen the window shows: every block of scale x scale window pixels
// must be one colour and everything around the screen black. Screen pixels
// that fall outside a window smaller than the screen are `unseen`. Nothing,
// with the reason in *problem, when the window does not look like that.
std::optional<Picture> screen_in_window(const Picture& window, std::string* problem);

// The pixels of picture inside area.
Picture crop(const Picture& picture, Area area);

// Whether any pixel inside area is neither black nor unseen.
bool has_drawing(const Picture& picture, Area area);

// Writes the picture as a binary PPM file, for a person to look at when a
// test fails.
void save_picture(const Picture& picture, const std::filesystem::path& ppm);

// Writes the picture as an RGB PNG file (unseen pixels grey).
void save_picture_png(const Picture& picture, const std::filesystem::path& png);

// A PNG file as a Picture.
Picture read_picture(const std::filesystem::path& png);

// Empty when shown equals expected everywhere outside skip (unseen pixels
// of shown are not compared); otherwise how many pixels differ and the first.
std::string difference(const Picture& expected, const Picture& shown, Area skip = nowhere);

// Empty when every pixel of shown outside skip is black or equal to the
// pixel of full there: shown is a picture on its way to full.
std::string not_part_of(const Picture& full, const Picture& shown, Area skip);

}  // namespace pd::e2e
