/*
 * Computes pictures and runs that work on one background thread. render_picture picks the
 * arithmetic from the picture's number type; render_with then plans the region, draws into the
 * picture's canvas and finishes it with an error or its timing. WorkerService keeps at most one
 * running and one waiting picture under a mutex: submitting cancels the first and replaces the
 * second. Its thread waits, renders with the mutex released, then wakes the event loop.
 */
#include "explorer/engine.h"

#include "views/view_renderer.h"
#include "number_types/double_arithmetic.h"

#ifdef PD_EXPLORER_MPFR
#include "number_types/mpfr_arithmetic.h"
#endif

#include <tbb/task_group.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pd::explorer {
namespace {

// Renders the region view of the picture's region and size: exactly, in
// Real48, or wholly in a peer number type A, on `threads` workers (0: every
// core), reporting every finished pixel column; a cancelled render is left
// unfinished.
template <class A, bool exact>
void render_with(Picture& picture, int threads)
{
    const auto began = std::chrono::steady_clock::now();
    // Checked and planned once: the Real48 render draws the grid the check made.
    const Checked<PlannedView> planned = plan_region(picture.region(), picture.size());
    if (!planned.ok()) {
        picture.finish(planned.error, {}, 0);
        return;
    }
    const View& view = planned.value->view;
    tbb::task_group_context context;
    // The hook holds a reference to the local context, so it is taken off again after the render;
    // a later cancel would otherwise reach a dead object.
    picture.on_cancel([&context] { context.cancel_group_execution(); });
    RenderControl control;
    control.threads = threads;
    control.context = &context;
    control.on_column_done = [&picture](int x) { picture.mark_ready(x); };
    // An orbit that leaves the range of Real48 must not lose the picture:
    // its pixel is marked and the sweep goes on.
    control.overflow = OverflowHandling::mark;
    RenderOutcome outcome;
    if constexpr (exact)
        outcome = render_view<A>(view, planned.value->grid, picture.canvas(), control);
    else
        outcome = render_view<A>(view, own_loop, picture.canvas(), control);
    picture.on_cancel({});
    // A cancel can come when the render has already run to its end, so the picture is asked as
    // well as the outcome; either way finish is not called.
    if (outcome.status == RenderStatus::cancelled || picture.cancelled())
        return;
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    picture.finish(outcome.ok() ? std::string() : outcome.error, elapsed, outcome.threads, outcome.overflowed_orbits);
}

class WorkerService final : public PictureService {
public:
    WorkerService(Renderer renderer, std::function<void()> wake)
        : m_renderer(std::move(renderer)), m_wake_loop(std::move(wake)), m_thread([this] { work(); })
    {
    }
    ~WorkerService() override;
    WorkerService(const WorkerService&) = delete;
    WorkerService& operator=(const WorkerService&) = delete;

    void submit(std::shared_ptr<Picture> picture) override;
    void cancel_all() override;

private:
    void work();

    Renderer m_renderer;
    std::function<void()> m_wake_loop;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Picture> m_next;     // waiting to start
    std::shared_ptr<Picture> m_running;  // being rendered
    bool m_stopping = false;
    // Declared last: members are initialised in declaration order, and the thread starts at once
    // on the mutex, condition and pointers above.
    std::thread m_thread;
};

// The flag is set under the mutex, so the worker cannot miss it between its test and its wait;
// join then lasts until the renderer returns.
WorkerService::~WorkerService()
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

// With A running, submitting B and then C cancels A, drops B unrendered and leaves C as the next.
void WorkerService::submit(std::shared_ptr<Picture> picture)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_running)
            m_running->cancel();
        m_next = std::move(picture);
    }
    m_wake.notify_all();
}

void WorkerService::cancel_all()
{
    const std::lock_guard lock(m_mutex);
    if (m_running)
        m_running->cancel();
    m_next.reset();
}

void WorkerService::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || m_next; });
        if (m_stopping)
            return;
        m_running = std::move(m_next);
        // Released so that submit and cancel_all can reach m_running during a render; only this
        // thread changes that pointer, so it stays put under the renderer.
        lock.unlock();
        m_renderer(*m_running);
        const bool finished = m_running->finished();
        lock.lock();
        m_running.reset();
        // Runs with the mutex held, so wake must not call submit or cancel_all, which would lock
        // it again on the same thread.
        if (finished && m_wake_loop)
            m_wake_loop();
    }
}

}  // namespace

void render_picture(Picture& picture, int threads)
{
    switch (picture.type()) {
    case NumberType::real48:
        render_with<CheckedReal48Arithmetic, true>(picture, threads);
        break;
    case NumberType::binary64:
        render_with<DoubleArithmetic, false>(picture, threads);
        break;
    case NumberType::mpfr53:
#ifdef PD_EXPLORER_MPFR
        render_with<Mpfr53Arithmetic, false>(picture, threads);
#else
        picture.finish("this build has no MPFR", {}, 0);
#endif
        break;
    }
}

std::unique_ptr<PictureService> make_worker_service(int threads, std::function<void()> wake)
{
    return make_worker_service([threads](Picture& picture) { render_picture(picture, threads); }, std::move(wake));
}

std::unique_ptr<PictureService> make_worker_service(Renderer renderer, std::function<void()> wake)
{
    return std::make_unique<WorkerService>(std::move(renderer), std::move(wake));
}

}  // namespace pd::explorer
