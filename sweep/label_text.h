#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pd {

// A text of up to 255 eight-bit characters held in place, as the label is.
class LabelText {
public:
    static constexpr std::size_t capacity = 255;

    constexpr LabelText() = default;

    // Appends c; a text that is full stays as it is.
    constexpr void push_back(char c)
    {
        if (m_length < capacity)
            m_chars[m_length++] = c;
    }
    constexpr std::size_t size() const { return m_length; }
    constexpr std::string_view view() const { return {m_chars.data(), m_length}; }

private:
    std::array<char, capacity> m_chars{};
    std::uint8_t m_length = 0;
};

}  // namespace pd
