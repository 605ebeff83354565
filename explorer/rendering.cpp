/*
 * Renders pictures one at a time on a worker thread and publishes each result to its readers.
 * submit and cancel_all change m_next and cancel m_running under m_mutex, and the worker moves a
 * picture from the first to the second before rendering it unlocked. A newer request replaces one
 * still waiting.
 */
#include "explorer/rendering.h"

namespace pd::explorer {

std::string_view name_of(NumberType type)
{
    switch (type) {
    case NumberType::real48:
        return "Real48";
    case NumberType::binary64:
        return "double";
    case NumberType::mpfr53:
        return "MPFR 53";
    }
    return "?";
}

Rendering::Rendering(const Region& region, Size size, NumberType type)
    : m_region(region),
      m_size(size),
      m_type(type),
      m_canvas(size.width, size.height),
      m_ready(new std::atomic<std::uint8_t>[static_cast<std::size_t>(size.width)]())
{
}

void Rendering::finish(std::string error, std::chrono::microseconds elapsed, int threads)
{
    m_error = std::move(error);
    m_elapsed = elapsed;
    m_threads = threads;
    m_finished.store(true, std::memory_order_release);
}

// The thread starts in the initializer list and uses the other members at once, so m_thread must
// stay the last one declared.
RenderService::RenderService(Renderer renderer, std::function<void()> notify)
    : m_renderer(std::move(renderer)), m_notify(std::move(notify)), m_thread([this] { work(); })
{
}

RenderService::~RenderService()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_running)
            m_running->cancel();
        m_next.reset();
    }
    m_wake.notify_all();
    m_thread.join();
}

void RenderService::submit(std::shared_ptr<Rendering> rendering)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_running)
            m_running->cancel();
        m_next = std::move(rendering);
    }
    m_wake.notify_all();
}

void RenderService::cancel_all()
{
    const std::lock_guard lock(m_mutex);
    if (m_running)
        m_running->cancel();
    m_next.reset();
}

void RenderService::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || m_next; });
        if (m_stopping)
            return;
        m_running = std::move(m_next);
        lock.unlock();
        // Runs unlocked so that submit and cancel_all can reach the picture meanwhile. Only this
        // thread reassigns m_running, so it stays valid here.
        m_renderer(*m_running);
        const bool finished = m_running->finished();
        lock.lock();
        m_running.reset();
        // Called with m_mutex held, so notify must not call submit or cancel_all.
        if (finished && m_notify)
            m_notify();
    }
}

}  // namespace pd::explorer
