// The worker thread that serves the session's pictures: a new picture
// cancels the one in progress, and stopping cancels what runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "explorer/engine.h"
#include "views/view_renderer.h"

#include <algorithm>

namespace pd::explorer {
namespace {

const Region& logwide() { return presets()[0].region; }

// A renderer that runs until it is cancelled, or finishes when told to. It
// looks at the cancel flag every millisecond, as a real one does between
// pieces of work.
class ControlledRenderer {
public:
    void operator()(Picture& r)
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_changed.notify_all();
        while (!r.cancelled() && !m_release)
            m_changed.wait_for(lock, std::chrono::milliseconds(1));
        if (!r.cancelled())
            r.finish({}, std::chrono::microseconds(1), 1);
        else
            ++m_cancelled;
        m_changed.notify_all();
    }
    void wait_started(int n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started >= n; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_release = true;
        m_changed.notify_all();
    }
    int cancelled()
    {
        const std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_cancelled = 0;
    bool m_release = false;
};

TEST(WorkerService, ANewRequestCancelsTheOneInProgress)
{
    ControlledRenderer renderer;
    std::atomic<int> notified{0};
    auto first = std::make_shared<Picture>(logwide(), Size{4, 4}, NumberType::real48);
    auto second = std::make_shared<Picture>(logwide(), Size{4, 4}, NumberType::real48);
    {
        const auto service = make_worker_service([&](Picture& r) { renderer(r); }, [&] { ++notified; });
        service->submit(first);
        renderer.wait_started(1);
        service->submit(second);
        renderer.wait_started(2);
        EXPECT_TRUE(first->cancelled());
        EXPECT_FALSE(first->finished());
        renderer.release();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!second->finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(second->finished());
    }
    EXPECT_EQ(renderer.cancelled(), 1);
    EXPECT_EQ(notified.load(), 1) << "one notice, for the picture that finished";
}

TEST(WorkerService, StoppingCancelsWhatRuns)
{
    ControlledRenderer renderer;
    auto picture = std::make_shared<Picture>(logwide(), Size{4, 4}, NumberType::real48);
    {
        const auto service = make_worker_service([&](Picture& r) { renderer(r); }, {});
        service->submit(picture);
        renderer.wait_started(1);
    }  // must not hang
    EXPECT_TRUE(picture->cancelled());
    EXPECT_FALSE(picture->finished());
}

}  // namespace
}  // namespace pd::explorer

namespace pd::explorer {
namespace {

// logwide's region without the divergence test: orbits run out of Real48's
// range, and the explorer's picture marks them instead of failing; every
// other pixel is the region view's.
TEST(RenderPicture, MarksOverflowedOrbitsAndKeepsThePicture)
{
    Region region = presets()[0].region;
    region.divergence_colour.reset();
    const Size size{160, 120};
    Picture picture(region, size, NumberType::real48);
    render_picture(picture, 3);
    ASSERT_TRUE(picture.finished());
    EXPECT_EQ(picture.error(), "");
    EXPECT_GT(picture.overflowed_orbits(), 1000u);

    const Checked<View> view = region_view(region, size);
    ASSERT_TRUE(view.ok());
    Canvas expected(size.width, size.height);
    RenderControl control;
    control.overflow = OverflowHandling::mark;
    const RenderOutcome outcome = render_view(*view.value, expected, control);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(picture.overflowed_orbits(), outcome.overflowed_orbits);
    EXPECT_TRUE(std::equal(expected.pixels().begin(), expected.pixels().end(), picture.pixels().begin(),
                           picture.pixels().end()));
    EXPECT_GT(std::count(expected.pixels().begin(), expected.pixels().end(), overflow_colour), 0);
}

}  // namespace
}  // namespace pd::explorer
