#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Arrays in NumPy's own file format (.npy, version 1.0), which numpy.load
// reads as it is: a header that names the element type and the shape, then
// the elements in C order.
namespace pd {

// A height x width array of unsigned bytes, rows top to bottom.
std::vector<std::uint8_t> npy_bytes(std::span<const std::uint8_t> elements, int width, int height);

}  // namespace pd
