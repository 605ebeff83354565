#pragma once

#include "platform/forwarding_platform.h"
#include "platform/screen_platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pd {

// What CountingPlatform::exit_process throws: the run is over. Not derived from
// std::exception, so nothing on the way up mistakes it for an error.
struct CountingExit {
    int code;
};

// One put_pixel call packed into 64 bits: x, y and colour, 16 bits each.
using PackedPixel = std::uint64_t;

constexpr PackedPixel pack_pixel(int x, int y, std::uint16_t colour)
{
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(x)) << 32
        | static_cast<std::uint64_t>(static_cast<std::uint16_t>(y)) << 16 | colour;
}

// A display-less backend as light as a run can have: a counter in front of
// a ScreenPlatform with no display, keeping a count and a running hash of
// the put_pixel calls and, when asked for, the calls themselves. It never
// waits: no key arrives during the sweep, and the final read_key gets one at
// once. exit_process throws CountingExit, so one process can run many sweeps.
class CountingPlatform final : public ForwardingPlatform {
public:
    enum class Record : std::uint8_t {
        count_only,  // count and hash: what the timed runs use
        calls,       // also every put_pixel call and every text drawn, in order
    };

    explicit CountingPlatform(Record record = Record::count_only);

    std::uint64_t put_pixel_calls() const { return m_put_pixel_calls; }
    // An FNV-1a-style hash over the packed calls (one 64-bit word per step), in
    // order; equal runs give equal hashes.
    std::uint64_t put_pixel_hash() const { return m_hash; }
    // The calls in order; empty unless constructed with Record::calls.
    const std::vector<PackedPixel>& put_pixels() const { return m_calls; }
    // The texts of draw_text in order; empty unless constructed with Record::calls.
    const std::vector<std::string>& texts() const { return m_texts; }

    std::uint64_t polls() const { return m_polls; }
    std::uint64_t reads() const { return m_reads; }

    const Framebuffer& framebuffer() const { return m_screen.framebuffer(); }

    void put_pixel(int x, int y, std::uint16_t colour) override;
    void draw_text(int x, int y, std::string_view text) override;
    bool key_pressed() override
    {
        ++m_polls;
        return ForwardingPlatform::key_pressed();
    }
    std::uint8_t read_key() override
    {
        ++m_reads;
        return ForwardingPlatform::read_key();
    }
    [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override;

private:
    // Always opens, and always has a key when read_key waits.
    class Screen final : public ScreenPlatform {
    public:
        [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override;

    private:
        bool open_display() override { return true; }
        void poll_input(KeyBuffer&) override { }
        void wait_for_input(KeyBuffer& keys) override;
    };

    Screen m_screen;

    static constexpr std::uint64_t fnv_offset = 14695981039346656037u;
    static constexpr std::uint64_t fnv_prime = 1099511628211u;

    Record m_record;
    std::uint64_t m_put_pixel_calls = 0;
    std::uint64_t m_hash = fnv_offset;
    std::vector<PackedPixel> m_calls;
    std::vector<std::string> m_texts;
    std::uint64_t m_polls = 0;
    std::uint64_t m_reads = 0;
};

// Position by position, how many calls of two runs differ, plus the calls
// one run has beyond the end of the other.
std::uint64_t count_differing(const std::vector<PackedPixel>& a, const std::vector<PackedPixel>& b);

}  // namespace pd
