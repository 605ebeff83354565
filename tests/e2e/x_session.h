#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Display = struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for it

namespace pd::e2e {

using Window = unsigned long;
using std::chrono::milliseconds;

// A private Xvfb server on a display number it chooses itself (-displayfd),
// so tests can run side by side. The server ends with the object.
class Xvfb {
public:
    // Throws std::runtime_error when the server is not ready within 20 s.
    Xvfb(int width, int height);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display_name() const { return m_display_name; }

private:
    pid_t m_pid = -1;
    std::string m_display_name;
};

// A window's contents, 0xRRGGBB per pixel, row-major, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// One client connection doing what a user and a window manager would do to a
// program's window: find it, look at it, type into it, resize, hide, show
// and close it. A failed request (a window that is gone) is not fatal: the
// call reports it.
//
// Composited, every top-level window is redirected to a picture of its own
// (automatic compositing), so its contents can be read even after its
// program ended, and they survive hiding. Not composited, the server keeps
// nothing of a window that is not on the screen: it must draw itself again.
class XSession {
public:
    enum class Compositing { on, off };
    // Throws when it cannot connect.
    XSession(const std::string& display_name, Compositing compositing);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The viewable top-level window named title, as soon as it is mapped;
    // nothing when none appears within limit.
    std::optional<Window> wait_for_window(std::string_view title, milliseconds limit);
    bool viewable(Window window);
    // Waits until the window is (or is not) viewable; false on timeout.
    bool wait_viewable(Window window, bool wanted, milliseconds limit);

    std::optional<Picture> capture(Window window);

    // Holds on to the window's current contents so they can still be read
    // after the window is gone (its program has ended); read them with
    // kept_contents. Call again after the window was resized or mapped anew.
    bool keep_contents(Window window);
    std::optional<Picture> kept_contents();

    // Gives the window the keyboard and presses the keys of a chord in order
    // (keysym names such as "Control_L", "c", "F1"), then releases them in
    // reverse order. false when a name is not a key of the server's keyboard.
    bool press(Window window, const std::vector<std::string_view>& chord);

    // The pointer, through XTEST, at window coordinates: moved there, a
    // button (1 left, 3 right, 4 and 5 the wheel) pressed or released there.
    // false when the window is gone.
    bool move_pointer(Window window, int x, int y);
    bool button(Window window, int x, int y, unsigned button, bool pressed);
    // Presses a button at `from`, moves the pointer to `to` in a few steps and
    // releases it there, as a hand would drag.
    bool drag(Window window, unsigned button, int from_x, int from_y, int to_x, int to_y);
    // One notch of the wheel at (x, y): away from the user (up) or towards.
    bool wheel(Window window, int x, int y, bool up);

    void close(Window window);  // the window manager's WM_DELETE_WINDOW
    void resize(Window window, int width, int height);
    void unmap(Window window);
    void map(Window window);
    void sync();

private:
    void forget_kept();

    Display* m_display = nullptr;
    unsigned long m_kept_pixmap = 0;
    std::array<unsigned long, 3> m_kept_masks{};  // red, green, blue of the window's visual
    int m_kept_width = 0;
    int m_kept_height = 0;
};

// Runs a program with its standard output and error sent to files in
// work_dir, standard input from /dev/null, and DISPLAY set as given (unset
// when empty). The program is killed when the object goes while it still runs.
class Program {
public:
    struct Exit {
        bool exited = false;  // false: killed by a signal
        int code = -1;        // exit code, or the signal number
    };

    // Starts path with the arguments on display, in work_dir, its standard
    // output and error going to files there. With signal_at_start, that signal is
    // sent to the new process the moment it exists: it is held blocked from
    // before the fork, so it is still pending, not yet acted on, when the
    // program's own code first runs, and the program meets it at its start.
    Program(const std::string& path, const std::vector<std::string>& arguments, const std::string& display,
            const std::string& work_dir, int signal_at_start = 0);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return m_pid; }
    void send_signal(int signal);
    // The exit status once it ended; nothing when still running after limit.
    std::optional<Exit> wait_exit(milliseconds limit);
    std::string standard_output() const;
    std::string standard_error() const;

private:
    pid_t m_pid = -1;
    std::optional<Exit> m_exit;
    std::string m_out_path;
    std::string m_err_path;
};

// Repeats check every few milliseconds until it returns true or limit has
// passed; returns its last result.
template <typename Check>
bool eventually(milliseconds limit, Check check);

}  // namespace pd::e2e

// Implementation details follow.

#include <thread>

template <typename Check>
bool pd::e2e::eventually(milliseconds limit, Check check)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (check())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
}
