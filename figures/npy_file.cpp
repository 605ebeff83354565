#include "figures/npy_file.h"

#include <stdexcept>
#include <string>

namespace pd {

std::vector<std::uint8_t> npy_bytes(std::span<const std::uint8_t> elements, int width, int height)
{
    if (width < 0 || height < 0
        || elements.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw std::invalid_argument("npy_bytes: the elements are not width x height");
    // The magic string, the version, the header's length (little-endian),
    // the header: a Python literal padded with blanks and ended by a line
    // feed so that the elements start at a multiple of 64 bytes.
    std::string header = "{'descr': '|u1', 'fortran_order': False, 'shape': (" + std::to_string(height) + ", "
        + std::to_string(width) + "), }";
    constexpr std::size_t preamble = 10;
    const std::size_t unpadded = preamble + header.size() + 1;
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    std::vector<std::uint8_t> bytes = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
    bytes.push_back(static_cast<std::uint8_t>(header.size() & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(header.size() >> 8));
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), elements.begin(), elements.end());
    return bytes;
}

}  // namespace pd
