// The toolkit's blocking wait: it sleeps until something happens, and each source wakes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/controls.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A wait far longer than any wake may take: a wait that lasts it was not woken.
constexpr int LongWaitMs = 20000;
constexpr auto WokenWithin = std::chrono::seconds(5);

class ToolkitWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(displayAvailable());
        ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 100, 50, "wait", StyleCaption));
        // What the window's opening brought is handled first.
        for (int i = 0; i < 50; ++i) tk.waitForEvent(10);
        while (tk.pollEvent().code != 0) {
        }
    }
    // How long one wait of LongWaitMs lasted.
    Clock::duration timedWait() {
        const auto start = Clock::now();
        EXPECT_TRUE(tk.waitForEvent(LongWaitMs));
        return Clock::now() - start;
    }
    FltkToolkit tk;
};

TEST_F(ToolkitWaitTest, AWakeFromAnotherThreadEndsTheWaitAndManyWakesAreOne) {
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < 10000; ++i) FltkToolkit::wakeFromAnyThread();
    });
    EXPECT_LT(timedWait(), WokenWithin);
    waker.join();
    // The wakes were taken together: the next wait sleeps until its own end.
    const auto start = Clock::now();
    EXPECT_TRUE(tk.waitForEvent(300));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(ToolkitWaitTest, AWatchedDescriptorEndsTheWaitAfterItsHandlerRan) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    int handled = 0;
    tk.watchDescriptor(fds[0], [&] {
        char c;
        while (read(fds[0], &c, 1) > 0) ++handled;
    });
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    });
    EXPECT_LT(timedWait(), WokenWithin);
    writer.join();
    EXPECT_EQ(handled, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(ToolkitWaitTest, ATimerEndsTheWaitWithItsEvent) {
    tk.addTimer(MainWindow, 7, 200);
    EXPECT_LT(timedWait(), WokenWithin);
    ToolkitEvent e = tk.pollEvent();
    EXPECT_EQ(e.code, TimerEvent);
    EXPECT_EQ(e.object, 7);
}

TEST_F(ToolkitWaitTest, AQueuedEventIsNotWaitedPast) {
    tk.addTimer(MainWindow, 7, 1000);
    EXPECT_LT(timedWait(), WokenWithin);
    // The timer's event waits in the queue: the next wait returns at once, long before the
    // timer's next event, and the event is still there.
    EXPECT_LT(timedWait(), std::chrono::milliseconds(500));
    EXPECT_EQ(tk.pollEvent().code, TimerEvent);
}

}  // namespace
}  // namespace orlina::testing
