#pragma once

#include <cstddef>
#include <string>

// Texts between the page and the explorer's module, through its memory.
namespace pd::web {

// The first n bytes of what the page wrote into pd_text_buffer(n).
std::string passed_text(std::size_t n);

// The line pd_message() returns next.
void set_message(std::string line);

}  // namespace pd::web
