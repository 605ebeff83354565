/*
 * Passes one picture between the thread that renders it and those that read or cancel it. The
 * cancel flag and the hook share a mutex, so whichever of cancel and on_cancel comes second runs
 * the hook.
 */
#include "explorer/picture.h"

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

Picture::Picture(const Region& region, Size size, NumberType type)
    : m_region(region),
      m_size(size),
      m_type(type),
      m_canvas(size.width, size.height),
      m_ready(new std::atomic<std::uint8_t>[static_cast<std::size_t>(size.width)]())
{
}

void Picture::cancel()
{
    const std::lock_guard lock(m_hook_mutex);
    m_cancelled.store(true, std::memory_order_relaxed);
    // The hook runs with m_hook_mutex held, so it must not call cancel or on_cancel on this
    // picture.
    if (m_cancel_hook)
        m_cancel_hook();
}

void Picture::on_cancel(std::function<void()> hook)
{
    const std::lock_guard lock(m_hook_mutex);
    m_cancel_hook = std::move(hook);
    if (m_cancel_hook && m_cancelled.load(std::memory_order_relaxed))
        m_cancel_hook();
}

void Picture::finish(std::string error, std::chrono::microseconds elapsed, int threads, std::uint64_t overflowed_orbits)
{
    m_overflowed_orbits = overflowed_orbits;
    m_error = std::move(error);
    m_elapsed = elapsed;
    m_threads = threads;
    // Stored last, with release, so a reader that sees finished() true also sees the four results
    // above.
    m_finished.store(true, std::memory_order_release);
}

}  // namespace pd::explorer
