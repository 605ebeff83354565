/*
 * Starts an X server and a program under test as child processes, and plays the user and window
 * manager towards the program's window through Xlib, XTEST and Composite. The server reports its
 * display name through a pipe; a session connects to such a name, finds a window by title, and
 * takes that window id in its other calls. X errors are swallowed process-wide, so a failure shows
 * only in a call's result. Requests that change something are followed by XSync, which means the
 * server has handled them, not that the program has reacted. Waits poll against a steady-clock
 * deadline, and a child's exit status is collected once and then remembered.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pd::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Requests on windows that have just gone fail; the calls below notice it
// from their results, so the default handler's exit is not wanted.
extern "C" int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Ends a child within limit, politely first.
void end_child(pid_t pid, milliseconds limit)
{
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // Returns 0 while the child runs and its pid once it has ended, which also reaps it, so no
        // zombie stays behind.
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A file that cannot be opened reads as an empty string, just like one with nothing in it.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

using Masks = std::array<unsigned long, 3>;  // red, green, blue

// The pixels of an image from the server, as 0xRRGGBB.
Picture picture_of(XImage* image, Masks masks)
{
    image->red_mask = masks[0];
    image->green_mask = masks[1];
    image->blue_mask = masks[2];
    // Moves the masked bits down to bit 0 and keeps eight of them. With mask 0xFF00 the shift is
    // 8, so pixel 0x123456 gives 0x34. A zero mask would shift by the whole width of the type,
    // which is undefined; read_drawable turns such masks away before it calls picture_of.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        return static_cast<std::uint32_t>((pixel & mask) >> std::countr_zero(mask)) & 0xFF;
    };
    Picture picture{image->width, image->height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
    // Rows outside, columns inside: Picture::at computes its index from this order.
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8
                                     | channel(pixel, image->blue_mask));
        }
    }
    return picture;
}

// An image of a window has its visual's colour masks; an image of a pixmap
// has none, and takes those of the window it belonged to.
std::optional<Picture> read_drawable(Display* display, Drawable drawable, int width, int height,
                                     std::optional<Masks> masks = std::nullopt)
{
    // The window can go between the caller's look at its attributes and this request. The ignored
    // X error then leaves a null image, which becomes an empty result.
    XImage* image = XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    if (!masks)
        masks = Masks{image->red_mask, image->green_mask, image->blue_mask};
    if ((*masks)[0] == 0 || (*masks)[1] == 0 || (*masks)[2] == 0) {
        XDestroyImage(image);
        return std::nullopt;
    }
    Picture picture = picture_of(image, *masks);
    XDestroyImage(image);
    return picture;
}

bool has_name(Display* display, Window window, std::string_view title)
{
    char* name = nullptr;
    // A window without a name makes XFetchName return 0. A name it does return is Xlib's
    // allocation and has to go back through XFree, after the comparison.
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

}  // namespace

/*----------------------------------------------------------------------------
| Xvfb
*----------------------------------------------------------------------------*/

Xvfb::Xvfb(int width, int height)
{
    std::array<int, 2> ready{};
    if (::pipe(ready.data()) != 0)
        throw std::runtime_error("Xvfb: no pipe");
    // The last number is the colour depth: 640 and 480 give "640x480x24". Both argument strings
    // are made before the fork, so the child has nothing to allocate between fork and exec.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string ready_fd = std::to_string(ready[1]);

    m_pid = ::fork();
    // The child keeps ready[1] open across exec, because the server writes its display number to
    // that descriptor.
    if (m_pid == 0) {
        ::close(ready[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", ready_fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    if (m_pid < 0) {
        ::close(ready[0]);
        throw std::runtime_error("Xvfb: cannot fork");
    }

    // The server writes its display number and a line end once it accepts clients.
    std::string number;
    const auto deadline = Clock::now() + milliseconds(20000);
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        // Gives up when time has run out, when poll times out or fails, or at end of file. A
        // failed exec is noticed at once by the last: the parent has closed its own write end, so
        // the child's exit closes the pipe.
        if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0 || ::read(ready[0], &c, 1) != 1) {
            ::close(ready[0]);
            // A constructor that throws gets no destructor call, so the child has to be ended and
            // reaped here.
            end_child(m_pid, milliseconds(2000));
            throw std::runtime_error("Xvfb did not start (is it installed?)");
        }
        number += c;
    }
    ::close(ready[0]);
    // Drops the line end: "99\n" becomes ":99".
    number.pop_back();
    m_display_name = ":" + number;
}

Xvfb::~Xvfb() { end_child(m_pid, milliseconds(5000)); }

/*----------------------------------------------------------------------------
| XSession
*----------------------------------------------------------------------------*/

XSession::XSession(const std::string& display_name, Compositing compositing)
{
    m_display = XOpenDisplay(display_name.c_str());
    if (m_display == nullptr)
        throw std::runtime_error("cannot connect to " + display_name);
    // Xlib holds one error handler for the whole process, so this covers every connection in it,
    // not just this one.
    XSetErrorHandler(ignore_x_error);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    // The version asked for is 0.2, and the server's answer overwrites it.
    // XCompositeNameWindowPixmap, which keep_contents calls, came with 0.2.
    int minor = 2;
    if (!XCompositeQueryExtension(m_display, &event_base, &error_base)
        || !XCompositeQueryVersion(m_display, &major, &minor) || (major == 0 && minor < 2))
        throw std::runtime_error(display_name + " has no Composite extension 0.2");
    int xtest_event = 0;
    int xtest_error = 0;
    if (!XTestQueryExtension(m_display, &xtest_event, &xtest_error, &major, &minor))
        throw std::runtime_error(display_name + " has no XTEST extension");
    const Window root = DefaultRootWindow(m_display);
    // Applies to top-level windows that exist now and to those created later. keep_contents needs
    // it, since only a redirected window has a pixmap to name.
    if (compositing == Compositing::on)
        XCompositeRedirectSubwindows(m_display, root, CompositeRedirectAutomatic);
    // Makes the server report maps of top-level windows to this client; wait_for_window is woken
    // by these events.
    XSelectInput(m_display, root, SubstructureNotifyMask);
    XSync(m_display, False);
}

XSession::~XSession()
{
    // The pixmap is freed through the connection, so this has to come before the connection
    // closes.
    forget_kept();
    XCloseDisplay(m_display);
}

std::optional<Window> XSession::wait_for_window(std::string_view title, milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (true) {
        // Look at the windows there are, then sleep until the next map.
        Window root_return = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root_return, &parent, &children, &count) != 0) {
            // Children come in stacking order from the bottom, so of two viewable windows with the
            // same title the lower one is returned.
            for (unsigned i = 0; i < count && !found; ++i)
                if (viewable(children[i]) && has_name(m_display, children[i], title))
                    found = children[i];
            XFree(children);
        }
        if (found)
            return found;

        // The time is checked after the look at the tree, so even a limit of 0 gets one look.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        bool mapped = false;
        // Empties Xlib's own queue before any sleep: events already read from the socket would not
        // wake poll. A map that happened after the tree was read sets mapped, and the loop looks
        // again at once.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            mapped = mapped || event.type == MapNotify;
        }
        if (!mapped) {
            // Sleeps 50 ms at most, because a window may get its title only after it was mapped,
            // and no event selected here tells of that.
            pollfd wait{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 50)));
        }
    }
}

// A window that is gone counts as not viewable, so wait_viewable with wanted false succeeds for a
// destroyed window as well as for a hidden one.
bool XSession::viewable(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool XSession::wait_viewable(Window window, bool wanted, milliseconds limit)
{
    return eventually(limit, [&] { return viewable(window) == wanted; });
}

std::optional<Picture> XSession::capture(Window window)
{
    // The size is asked for on each capture, so a picture taken after a resize has the new
    // dimensions.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;
    return read_drawable(m_display, window, attributes.width, attributes.height);
}

bool XSession::keep_contents(Window window)
{
    // Comes before the checks, so when this call returns false nothing older is left for
    // kept_contents to return.
    forget_kept();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    m_kept_pixmap = XCompositeNameWindowPixmap(m_display, window);
    // Masks and size are saved now because the window cannot be asked for them once it is gone.
    m_kept_masks = {attributes.visual->red_mask, attributes.visual->green_mask, attributes.visual->blue_mask};
    m_kept_width = attributes.width;
    m_kept_height = attributes.height;
    // Without this the naming request could still sit in Xlib's buffer when the caller ends the
    // program, and reach the server after the window has gone.
    XSync(m_display, False);
    return true;
}

std::optional<Picture> XSession::kept_contents()
{
    if (m_kept_pixmap == 0)
        return std::nullopt;
    // The pixmap is read now, not when it was kept, so drawing that reached it in between shows in
    // the result.
    return read_drawable(m_display, m_kept_pixmap, m_kept_width, m_kept_height, m_kept_masks);
}

void XSession::forget_kept()
{
    if (m_kept_pixmap != 0)
        XFreePixmap(m_display, m_kept_pixmap);
    // Zero stands for nothing kept and makes a second call do nothing.
    m_kept_pixmap = 0;
}

bool XSession::press(Window window, const std::vector<std::string_view>& chord)
{
    // All names are turned into keycodes before anything is sent, so an unknown name returns false
    // without a key pressed or the focus moved.
    std::vector<KeyCode> keys;
    for (const std::string_view name : chord) {
        const KeySym symbol = XStringToKeysym(std::string(name).c_str());
        // Finds the physical key only and adds no modifiers: for a capital letter the chord itself
        // must hold a Shift key.
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
        if (code == 0)
            return false;
        keys.push_back(code);
    }
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    for (const KeyCode code : keys)
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    for (auto code = keys.rbegin(); code != keys.rend(); ++code)
        XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool XSession::move_pointer(Window window, int x, int y)
{
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    const Window root = DefaultRootWindow(m_display);
    // XTEST motion takes screen coordinates. With the window's origin at (100, 50), point (5, 5)
    // becomes (105, 55). The position is looked up on every call, so a window that has moved is
    // still hit.
    if (XTranslateCoordinates(m_display, window, root, x, y, &root_x, &root_y, &child) == 0)
        return false;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), root_x, root_y, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool XSession::button(Window window, int x, int y, unsigned button, bool pressed)
{
    // An XTEST button event carries no position and takes effect where the pointer is, so the move
    // has to come first.
    if (!move_pointer(window, x, y))
        return false;
    XTestFakeButtonEvent(m_display, button, pressed ? True : False, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool XSession::drag(Window window, unsigned button_number, int from_x, int from_y, int to_x, int to_y)
{
    constexpr int steps = 8;
    if (!button(window, from_x, from_y, button_number, true))
        return false;
    for (int i = 1; i <= steps; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
        // Multiplying before dividing makes the last step land on the target: from 10 to 30, step
        // 1 gives 10 + 20 / 8 = 12 and step 8 gives 10 + 160 / 8 = 30. Dividing first would stop
        // at 26.
        if (!move_pointer(window, from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps))
            return false;
    }
    return button(window, to_x, to_y, button_number, false);
}

bool XSession::wheel(Window window, int x, int y, bool up)
{
    const unsigned notch = up ? 4 : 5;
    // X reports a wheel notch as a click of its button, so both halves are sent; if the press
    // fails, no release follows.
    return button(window, x, y, notch, true) && button(window, x, y, notch, false);
}

void XSession::close(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. It is a
    // request: the window stays until the program acts on it.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void XSession::resize(Window window, int width, int height)
{
    XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(m_display, False);
}

void XSession::unmap(Window window)
{
    XUnmapWindow(m_display, window);
    XSync(m_display, False);
}

void XSession::map(Window window)
{
    XMapWindow(m_display, window);
    XSync(m_display, False);
}

void XSession::sync() { XSync(m_display, False); }

/*----------------------------------------------------------------------------
| Program
*----------------------------------------------------------------------------*/

Program::Program(const std::string& path, const std::vector<std::string>& arguments, const std::string& display,
                 const std::string& work_dir, int signal_at_start)
    : m_out_path(work_dir + "/stdout"), m_err_path(work_dir + "/stderr")
{
    // The entries point into path and arguments without copying, and stay valid until exec in the
    // child. The first is the program's own path, and execv needs the null at the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child inherits the blocked signal and keeps it blocked through
    // exec; a signal mask and pending signals survive exec.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    // Without a signal the set stays empty: blocking it changes nothing, but still fills before
    // for the restore below.
    if (signal_at_start != 0)
        sigaddset(&held, signal_at_start);
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    m_pid = ::fork();
    if (m_pid != 0) {
        // The check for a positive pid matters: after a failed fork m_pid is -1, and kill with -1
        // would signal every process this user may signal.
        if (m_pid > 0 && signal_at_start != 0)
            ::kill(m_pid, signal_at_start);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (m_pid == 0) {
        ::setpgid(0, 0);  // signals for the test runner's group are not its own
        if (display.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        // A display on a named host is looked up by the resolver; where no
        // name server answers, each try waits out its timeout (5 s, twice by
        // default). One short try keeps the no-display cases within their wait.
        ::setenv("RES_OPTIONS", "timeout:1 attempts:1", 1);
        const int in = ::open("/dev/null", O_RDONLY);
        // Opened before the chdir, so a relative work_dir is resolved from the runner's folder.
        // Truncation means a second Program in the same work_dir starts these files afresh.
        const int out = ::open(m_out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(m_err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Failures in the child can only be told by exit code: 126 when its files or folder cannot
        // be set up, 127 when exec fails. wait_exit reports them like the program's own codes.
        if (in < 0 || out < 0 || err < 0)
            ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (::chdir(work_dir.c_str()) != 0)  // relative names are the test folder's
            ::_exit(126);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    if (m_pid < 0)
        throw std::runtime_error("cannot fork for " + path);
}

Program::~Program()
{
    // Once m_exit is set the child has been reaped and its pid may belong to another process, so
    // it must not be signalled any more.
    if (!m_exit) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

void Program::send_signal(int signal)
{
    if (!m_exit)
        ::kill(m_pid, signal);
}

std::optional<Program::Exit> Program::wait_exit(milliseconds limit)
{
    // The status can be collected only once, so it is stored in m_exit and later calls return it
    // at once. A limit of 0 makes a single check.
    eventually(limit, [&] {
        if (m_exit)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_exit = WIFEXITED(status) ? Exit{true, WEXITSTATUS(status)} : Exit{false, WTERMSIG(status)};
        return true;
    });
    return m_exit;
}

// Can be called while the program runs, and then gives what it has written so far; text still in
// the program's own buffers is not there yet.
std::string Program::standard_output() const { return read_file(m_out_path); }

std::string Program::standard_error() const { return read_file(m_err_path); }

}  // namespace pd::e2e
