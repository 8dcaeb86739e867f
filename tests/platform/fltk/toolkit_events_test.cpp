// Timer events and the newer instance's message, both arriving through the toolkit's poll.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/controls.h"
#include "features/fade_timer.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/linux/unix_instance_lock.h"
#include "platform/toolkit.h"
#include "tests/platform/fltk/toolkit_gui_support.h"

namespace orlina::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Timer events per timer number seen while polling as the main loop does, for a while.
std::map<int, int> timerCounts(Toolkit& tk, int milliseconds) {
    std::map<int, int> counts;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < until) {
        ToolkitEvent e = tk.pollEvent();
        if (e.code == TimerEvent) ++counts[e.object];
        if (e.code == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return counts;
}

class ToolkitTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(displayAvailable());
        ASSERT_TRUE(tk.openWindow(MainWindow, 10, 10, 100, 50, "timers", StyleCaption));
    }
    FltkToolkit tk;
};

TEST_F(ToolkitTimerTest, TimersRepeatAtTheirPeriod) {
    // Loose bounds: the machine may be busy, but a period of 100 ms gives about ten a second.
    tk.addTimer(MainWindow, FadeTimer, 100);
    tk.addTimer(MainWindow, 7, 250);
    std::map<int, int> counts = timerCounts(tk, 1000);
    EXPECT_GE(counts[FadeTimer], 6);
    EXPECT_LE(counts[FadeTimer], 11);
    EXPECT_GE(counts[7], 2);
    EXPECT_LE(counts[7], 4);
}

TEST_F(ToolkitTimerTest, RemovedTimersStop) {
    tk.addTimer(MainWindow, FadeTimer, 50);
    EXPECT_GE(timerCounts(tk, 300)[FadeTimer], 2);
    tk.removeTimer(MainWindow, FadeTimer);
    EXPECT_EQ(timerCounts(tk, 400)[FadeTimer], 0);
    tk.removeTimer(MainWindow, FadeTimer);  // twice is harmless
    tk.removeTimer(MainWindow, 99);
}

TEST_F(ToolkitTimerTest, AddingARunningTimerRestartsItsPeriod) {
    tk.addTimer(MainWindow, FadeTimer, 300);
    // Restarted every 100 ms, a 300 ms timer never gets to fire.
    int fired = 0;
    for (int i = 0; i < 8; ++i) {
        fired += timerCounts(tk, 100)[FadeTimer];
        tk.addTimer(MainWindow, FadeTimer, 300);
    }
    EXPECT_EQ(fired, 0);
    EXPECT_GE(timerCounts(tk, 700)[FadeTimer], 1) << "and it still runs";
}

TEST_F(ToolkitTimerTest, ClosingTheWindowStopsItsTimers) {
    tk.addTimer(MainWindow, FadeTimer, 50);
    tk.addTimer(AboutWindow, 8, 50);  // no such window: nothing to run
    EXPECT_GE(timerCounts(tk, 300)[FadeTimer], 2);
    tk.closeWindow(MainWindow);
    std::map<int, int> counts = timerCounts(tk, 300);
    EXPECT_EQ(counts[FadeTimer], 0);
    EXPECT_EQ(counts[8], 0);
}

// A lock whose "peer" is a thread of its own: what it hands over is what was broadcast, on a
// thread other than the main one, as the real lock's serving thread does.
class ThreadLock : public InstanceLock {
public:
    Claim create(const std::string&) override { return Claim::Ours; }
    bool broadcast(const std::string& message) override {
        std::thread peer([this, message] {
            std::lock_guard<std::mutex> hold(mutex_);
            if (handler_) handler_(message);
        });
        peer.join();
        return true;
    }
    void serve(MessageHandler onMessage) override {
        std::lock_guard<std::mutex> hold(mutex_);
        handler_ = std::move(onMessage);
    }

private:
    std::mutex mutex_;
    MessageHandler handler_;
};

struct Call {
    int window;
    int64_t message, wParam, lParam;
    bool operator==(const Call&) const = default;
};

class ToolkitInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        activate = tk.registerMessage("WM_ACTIVATEOLDINST_PB");
        tk.setWindowCallback([this](int window, int64_t message, int64_t w, int64_t l) {
            calls.push_back(Call{window, message, w, l});
            return ToolkitGoOn;
        });
    }
    void poll(int times = 20) {
        for (int i = 0; i < times; ++i) {
            tk.pollEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    FltkToolkit tk;
    int64_t activate = 0;
    std::vector<Call> calls;
};

TEST_F(ToolkitInstanceTest, OnlyTheExactRegisteredNameReachesTheCallback) {
    ThreadLock lock;
    tk.watchInstance(&lock);
    struct Case {
        const char* sent;
        std::vector<Call> calls;
    } cases[] = {
        {"WM_ACTIVATEOLDINST_PB", {{0, activate, 0, 0}}},
        {"WM_ACTIVATEOLDINST_PBX", {}},
        {"WM_ACTIVATEOLDINST_P", {}},
        {"hello", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        calls.clear();
        lock.broadcast(c.sent);
        poll();
        EXPECT_EQ(calls, c.calls);
    }
    // Once the toolkit stops listening, nothing reaches the callback.
    tk.watchInstance(nullptr);
    calls.clear();
    lock.broadcast("WM_ACTIVATEOLDINST_PB");
    poll();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ToolkitInstanceTest, ANewerInstanceIsHeardThroughTheRealLock) {
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr) << "run through tests/harness.sh: it gives a private runtime folder";
    auto running = std::make_unique<UnixInstanceLock>();
    ASSERT_EQ(running->create("orlina-toolkit-test"), InstanceLock::Claim::Ours) << "no other instance holds the lock";
    tk.watchInstance(running.get());
    poll(3);

    // The newer instance is another process in real life: it waits for the running one to end
    // while that one goes on polling.
    bool found = false;
    std::thread newerInstance([&found] {
        UnixInstanceLock newer;
        found = newer.create("orlina-toolkit-test") == InstanceLock::Claim::HeldByOther;
        if (found) newer.broadcast("WM_ACTIVATEOLDINST_PB");
    });
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (calls.empty() && Clock::now() < deadline) poll(1);
    // The running instance ends on the message, and its lock with it.
    tk.watchInstance(nullptr);
    running.reset();
    newerInstance.join();
    EXPECT_TRUE(found) << "the newer instance saw the running one";
    EXPECT_EQ(calls, (std::vector<Call>{{0, activate, 0, 0}}));
}

}  // namespace
}  // namespace orlina::testing
