#pragma once

#include "explorer/region.h"
#include "platform/canvas.h"

#include <tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace pd::explorer {

// The number type a picture is computed in: the exact one, or a peer to
// compare it with through the same loop and rules.
enum class NumberType : std::uint8_t { real48, binary64, mpfr53 };

std::string_view name_of(NumberType type);  // "Real48", "double", "MPFR 53"

// One picture on its way: the renderer writes its pixels from worker
// threads and marks pixel columns ready as they become final; the window
// reads the ready ones while the rest is still being computed. Cancelling
// stops the renderer's task group soon after (no column starts afterwards);
// a cancelled picture never becomes finished.
//
// A reader may read the pixels of a ready column at any time, and every
// pixel once finished() is true; nothing else.
class Rendering {
public:
    Rendering(const Region& region, Size size, NumberType type);

    const Region& region() const { return m_region; }
    Size size() const { return m_size; }
    NumberType type() const { return m_type; }

    void cancel()
    {
        m_cancelled.store(true, std::memory_order_relaxed);
        m_context.cancel_group_execution();
    }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // --- the renderer's side
    Canvas& canvas() { return m_canvas; }
    // The render's task group: cancel() cancels it.
    tbb::task_group_context& context() { return m_context; }
    // Column x's pixels are final; they may be read from now on.
    void mark_ready(int x) { m_ready[static_cast<std::size_t>(x)].store(1, std::memory_order_release); }
    // The render ended: completely (error empty) or with a failure line.
    void finish(std::string error, std::chrono::microseconds elapsed, int threads);

    // --- the reader's side
    bool ready(int x) const { return m_ready[static_cast<std::size_t>(x)].load(std::memory_order_acquire) != 0; }
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    // Valid once finished():
    const std::string& error() const { return m_error; }
    std::chrono::microseconds elapsed() const { return m_elapsed; }
    int threads() const { return m_threads; }
    const Canvas& canvas() const { return m_canvas; }
    std::span<const std::uint8_t> pixels() const { return m_canvas.pixels(); }
    std::uint8_t at(int x, int y) const { return m_canvas.at(x, y); }

private:
    Region m_region;
    Size m_size;
    NumberType m_type;
    Canvas m_canvas;
    tbb::task_group_context m_context;
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_ready;
    std::atomic<bool> m_cancelled {false};
    std::atomic<bool> m_finished {false};
    std::string m_error;
    std::chrono::microseconds m_elapsed {};
    int m_threads = 0;
};

// Computes a picture completely, or until it is cancelled, or until it
// fails; calls finish() unless cancelled. Runs on the service's thread.
using Renderer = std::function<void(Rendering&)>;

// One worker thread that renders the latest picture asked for. Asking for
// another cancels the one in progress (and drops any not yet started), so
// the newest request is served as soon as the renderer notices.
// notify() is called from the worker whenever a picture has finished or
// failed, so an event loop can wake up; it must be cheap and thread-safe.
class RenderService {
public:
    RenderService(Renderer renderer, std::function<void()> notify);
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    void submit(std::shared_ptr<Rendering> rendering);
    // Cancels whatever runs or waits.
    void cancel_all();

private:
    void work();

    Renderer m_renderer;
    std::function<void()> m_notify;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Rendering> m_next;     // waiting to start
    std::shared_ptr<Rendering> m_running;  // being rendered
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace pd::explorer
