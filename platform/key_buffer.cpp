#include "platform/key_buffer.h"

#include <cstdlib>

namespace pd {

void KeyBuffer::push(std::uint16_t entry)
{
    if (m_count == capacity)
        return;  // full: the key is lost
    m_entries[static_cast<std::size_t>((m_head + m_count) % capacity)] = entry;
    ++m_count;
}

void KeyBuffer::push_char(std::uint8_t c) { push(c); }

void KeyBuffer::push_extended(std::uint8_t scan) { push(static_cast<std::uint16_t>(extended_flag | scan)); }

void KeyBuffer::request_break() { m_break = true; }

std::uint8_t KeyBuffer::take()
{
    if (m_count == 0)
        std::abort();  // the caller broke the precondition; there is nothing to give

    const std::uint16_t entry = m_entries[static_cast<std::size_t>(m_head)];
    if ((entry & extended_flag) != 0 && !m_first_half_taken) {
        m_first_half_taken = true;  // the key stays at the head for its scan code
        return 0;
    }
    m_first_half_taken = false;
    m_head = (m_head + 1) % capacity;
    --m_count;
    return static_cast<std::uint8_t>(entry & 0xFF);
}

void KeyBuffer::discard_all()
{
    m_head = 0;
    m_count = 0;
    m_first_half_taken = false;
    m_break = false;
}

}  // namespace pd
