// The SDL window and keyboard on a real X server, without the sweep: the
// key_echo program draws a known pattern and prints every character that
// read_key returns, so the window's pixels and the PC keyboard codes can be
// checked key by key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_test.h"
#include "platform/framebuffer.h"
#include "platform/png_file.h"
#include "test_pattern.h"

namespace pd::e2e {
namespace {

// The test pattern as the window must show it.
Picture expected_pattern()
{
    struct FramebufferDraw {
        Framebuffer& screen;
        void put_pixel(int x, int y, std::uint16_t colour) { screen.put_pixel(x, y, colour); }
        void fill_bar(int x1, int y1, int x2, int y2) { screen.fill_bar(x1, y1, x2, y2, pattern_fill_colour); }
        void draw_text(int x, int y, std::string_view text) { screen.draw_text(x, y, text, pattern_text_colour); }
    };
    Framebuffer screen;
    FramebufferDraw draw{screen};
    draw_test_pattern(draw);
    const IndexedImage image = image_of(screen);
    Picture picture{image.width, image.height, {}};
    for (const Rgb c : image.rgb)
        picture.pixels.push_back(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    return picture;
}

struct KeyCase {
    std::vector<std::string_view> chord;  // keysym names, pressed in order
    std::vector<int> characters;          // what read_key returns for it
};

// In the order they are typed: the lock keys change what follows them.
const std::vector<KeyCase> key_cases = {
    {{"a"}, {'a'}},
    {{"Shift_L", "a"}, {'A'}},
    {{"Caps_Lock"}, {}},
    {{"a"}, {'A'}},
    {{"Shift_L", "a"}, {'a'}},
    {{"1"}, {'1'}},  // Caps Lock leaves digits alone
    {{"Caps_Lock"}, {}},
    {{"Shift_L", "1"}, {'!'}},
    {{"space"}, {' '}},
    {{"Return"}, {13}},
    {{"KP_Enter"}, {13}},
    {{"Escape"}, {27}},
    {{"BackSpace"}, {8}},
    {{"Tab"}, {9}},
    {{"Shift_L", "Tab"}, {0, 15}},
    {{"Control_L", "a"}, {1}},
    {{"Control_R", "z"}, {26}},
    {{"Control_L", "Return"}, {10}},
    {{"F1"}, {0, 59}},
    {{"F10"}, {0, 68}},
    {{"F11"}, {0, 133}},
    {{"F12"}, {0, 134}},
    {{"Shift_L", "F1"}, {0, 84}},
    {{"Control_L", "F2"}, {0, 95}},
    {{"Alt_L", "F3"}, {0, 106}},
    {{"Home"}, {0, 71}},
    {{"Up"}, {0, 72}},
    {{"Prior"}, {0, 73}},
    {{"Left"}, {0, 75}},
    {{"Right"}, {0, 77}},
    {{"End"}, {0, 79}},
    {{"Down"}, {0, 80}},
    {{"Next"}, {0, 81}},
    {{"Insert"}, {0, 82}},
    {{"Delete"}, {0, 83}},
    {{"Control_L", "Left"}, {0, 115}},
    {{"KP_Home"}, {0, 71}},  // the keypad without Num Lock is a cursor pad
    {{"Shift_L"}, {}},
    {{"Control_L"}, {}},
    {{"Alt_L"}, {}},
    {{"Pause"}, {}},
    {{"z"}, {'z'}},
};

std::string lines_of(const std::vector<int>& characters)
{
    std::string text;
    for (const int c : characters)
        text += std::to_string(c) + "\n";
    return text;
}

TEST(KeyEcho, WindowShowsThePatternAndKeysArriveAsOnAPc)
{
    const auto dir = make_work_dir();
    Desktop desktop;
    Program program(PD_KEY_ECHO, {}, desktop.xvfb.display_name(), dir.string());
    const std::optional<Window> window = desktop.x.wait_for_window("key_echo", window_limit);
    ASSERT_TRUE(window) << "no window titled key_echo";
    ASSERT_TRUE(shows_eventually(desktop.x, *window, expected_pattern(), redraw_limit));

    std::string expected = "ready\n";
    for (const KeyCase& c : key_cases) {
        std::string chord;
        for (const std::string_view key : c.chord)
            chord += std::string(chord.empty() ? "" : "+") + std::string(key);
        SCOPED_TRACE(chord);
        ASSERT_TRUE(desktop.x.press(*window, c.chord)) << "not a key of this keyboard";
        expected += lines_of(c.characters);
        // Keys that deliver nothing show up as a wrong character at the next key.
        if (!c.characters.empty()) {
            ASSERT_TRUE(eventually(redraw_limit, [&] { return program.standard_output().size() >= expected.size(); }));
        }
        ASSERT_EQ(program.standard_output(), expected);
    }

    ASSERT_TRUE(desktop.x.press(*window, {"Control_L", "c"}));
    expect_exit(program, 255, expected, "^C\n");
}

}  // namespace
}  // namespace pd::e2e
