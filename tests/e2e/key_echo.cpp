// Opens the SDL window, draws the test pattern and writes every character
// read_key returns to standard output, one decimal number a line, until a
// break request ends it.
#include <cstdio>

#include "platform/sdl/sdl_platform.h"
#include "test_pattern.h"

int main()
{
    pd::SdlPlatform platform("key_echo");
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    platform.start_graphics(driver, mode, " ");
    platform.set_fill_style(1, pd::e2e::pattern_fill_colour);
    platform.set_colour(pd::e2e::pattern_text_colour);
    pd::e2e::draw_test_pattern(platform);
    std::printf("ready\n");
    std::fflush(stdout);
    while (true) {
        const unsigned c = platform.read_key();
        std::printf("%u\n", c);
        std::fflush(stdout);
    }
}
