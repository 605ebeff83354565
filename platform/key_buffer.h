#pragma once

#include <array>
#include <cstdint>

namespace pd {

// A PC keyboard buffer: characters wait here until read_key takes them.
// An ordinary key is one character; a function, cursor or editing key is two
// (0, then its scan code). A break request is a waiting key too. The buffer
// holds 15 keys; further keys are dropped, as a full PC buffer drops them.
class KeyBuffer {
public:
    static constexpr int capacity = 15;

    void push_char(std::uint8_t c);         // an ordinary key
    void push_extended(std::uint8_t scan);  // 0, then scan; one key, two characters
    void request_break();                   // Ctrl-Break and its equivalents

    bool key_waiting() const { return m_break || m_count > 0; }
    bool break_requested() const { return m_break; }

    // Precondition: key_waiting() and !break_requested().
    std::uint8_t take();
    void discard_all();

private:
    void push(std::uint16_t entry);  // drops the entry when the buffer is full

    // One entry per key: an ordinary character c as c, an extended key as
    // extended_flag | scan code.
    static constexpr std::uint16_t extended_flag = 0x100;

    std::array<std::uint16_t, capacity> m_entries{};
    int m_head = 0;
    int m_count = 0;
    bool m_first_half_taken = false;  // the 0 of the extended key at the head was read
    bool m_break = false;
};

}  // namespace pd
