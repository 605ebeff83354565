#include "platform/recording/counting_platform.h"

#include <algorithm>

namespace pd {

namespace {

// More put_pixel calls than any one of the six programs makes, so a recorded
// run never reallocates.
constexpr std::size_t reserved_calls = 1 << 20;

}  // namespace

// The base only keeps a reference to the screen, constructed next.
CountingPlatform::CountingPlatform(Record record) : ForwardingPlatform(m_screen), m_record(record)
{
    if (m_record == Record::calls)
        m_calls.reserve(reserved_calls);
}

void CountingPlatform::exit_process(int code, std::string_view /*console_line*/) { throw CountingExit{code}; }

void CountingPlatform::Screen::exit_process(int code, std::string_view /*console_line*/) { throw CountingExit{code}; }

void CountingPlatform::Screen::wait_for_input(KeyBuffer& keys)
{
    keys.push_char(13);  // a key is always at hand
}

void CountingPlatform::put_pixel(int x, int y, std::uint16_t colour)
{
    ForwardingPlatform::put_pixel(x, y, colour);
    const PackedPixel p = pack_pixel(x, y, colour);
    ++m_put_pixel_calls;
    m_hash = (m_hash ^ p) * fnv_prime;
    if (m_record == Record::calls)
        m_calls.push_back(p);
}

void CountingPlatform::draw_text(int x, int y, std::string_view text)
{
    ForwardingPlatform::draw_text(x, y, text);
    if (m_record == Record::calls)
        m_texts.emplace_back(text);
}

std::uint64_t count_differing(const std::vector<PackedPixel>& a, const std::vector<PackedPixel>& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    std::uint64_t differing = std::max(a.size(), b.size()) - common;
    for (std::size_t i = 0; i < common; ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

}  // namespace pd
