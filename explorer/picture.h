#pragma once

#include "explorer/region.h"
#include "platform/canvas.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace pd::explorer {

// The number type a picture is computed in: the exact one, or a peer to
// compare it with through the same loop and rules.
enum class NumberType : std::uint8_t { real48, binary64, mpfr53 };

std::string_view name_of(NumberType type);  // "Real48", "double", "MPFR 53"

// One picture on its way: a renderer writes its pixels (from any thread) and
// marks pixel columns ready as they become final; the session reads the
// ready ones while the rest is still being computed. A cancelled picture
// never becomes finished.
//
// A reader may read the pixels of a ready column at any time, and every
// pixel once finished() is true; nothing else.
class Picture {
public:
    Picture(const Region& region, Size size, NumberType type);

    const Region& region() const { return m_region; }
    Size size() const { return m_size; }
    NumberType type() const { return m_type; }

    // Asks the renderer to stop: the hook it set, if any, runs at once.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // --- the renderer's side
    Canvas& canvas() { return m_canvas; }
    // Called by cancel() from then on (at once when already cancelled);
    // an empty function removes it. The renderer sets it while it runs.
    void on_cancel(std::function<void()> hook);
    // Column x's pixels are final; they may be read from now on.
    void mark_ready(int x) { m_ready[static_cast<std::size_t>(x)].store(1, std::memory_order_release); }
    // The render ended: completely (error empty) or with a failure line;
    // overflowed_orbits of its orbits left the range of Real48 (their
    // pixels are marked in overflow_colour).
    void finish(std::string error, std::chrono::microseconds elapsed, int threads, std::uint64_t overflowed_orbits = 0);

    // --- the reader's side
    bool ready(int x) const { return m_ready[static_cast<std::size_t>(x)].load(std::memory_order_acquire) != 0; }
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Valid once finished():
    const std::string& error() const { return m_error; }
    std::chrono::microseconds elapsed() const { return m_elapsed; }
    int threads() const { return m_threads; }
    std::uint64_t overflowed_orbits() const { return m_overflowed_orbits; }
    const Canvas& canvas() const { return m_canvas; }
    std::span<const std::uint8_t> pixels() const { return m_canvas.pixels(); }
    std::uint8_t at(int x, int y) const { return m_canvas.at(x, y); }

private:
    Region m_region;
    Size m_size;
    NumberType m_type;
    Canvas m_canvas;
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_ready;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_hook_mutex;
    std::function<void()> m_cancel_hook;
    std::string m_error;
    std::chrono::microseconds m_elapsed{};
    int m_threads = 0;
    std::uint64_t m_overflowed_orbits = 0;
};

// Where pictures get computed: natively a worker thread (engine.h), in the
// web page workers that hand finished columns back. A service renders the
// latest picture submitted; submitting another cancels the one in progress
// and drops any not yet started.
class PictureService {
public:
    virtual ~PictureService() = default;
    virtual void submit(std::shared_ptr<Picture> picture) = 0;
    // Cancels whatever runs or waits.
    virtual void cancel_all() = 0;
};

}  // namespace pd::explorer
