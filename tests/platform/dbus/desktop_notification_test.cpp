// The song notifications on a real session bus of the test's own, shown by a notification
// server of the tests' own that records every call: what a notification carries, that each
// replaces the one before, and that a desktop without a server (or with one that hangs) hears
// one call a song and the player says nothing about it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbus/sdbus_media_control_bus.h"
#include "tests/fixtures/private_bus.h"
#include "tests/fixtures/scratch_folder.h"

#ifndef ORLINA_NOTIFICATION_DAEMON
#error "ORLINA_NOTIFICATION_DAEMON names the test's notification server"
#endif

namespace orlina::testing {

namespace {

namespace fs = std::filesystem;
using Call = std::map<std::string, std::string>;  // "method" and the recorded key=value pairs

bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// The test's notification server, recording to a file of its own.
class NotificationServer {
public:
    NotificationServer(const fs::path& record, const std::vector<std::string>& flags) : record_(record) {
        std::vector<std::string> argv{ORLINA_NOTIFICATION_DAEMON, record.string()};
        argv.insert(argv.end(), flags.begin(), flags.end());
        child_ = std::make_unique<Child>(argv, true);
        ready_ = waitFor([&] { return child_->output().find("ready") != std::string::npos || child_->finished(); }) &&
                 !child_->finished();
    }
    bool ready() const { return ready_; }
    std::vector<Call> calls() const {
        std::vector<Call> calls;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            Call call;
            std::string field;
            std::getline(fields, call["method"], '\t');
            while (std::getline(fields, field, '\t')) {
                const size_t eq = field.find('=');
                call[field.substr(0, eq)] = field.substr(eq + 1);
            }
            calls.push_back(call);
        }
        return calls;
    }
    std::vector<Call> notifies() const {
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.at("method") == "Notify") out.push_back(c);
        return out;
    }

private:
    fs::path record_;
    std::unique_ptr<Child> child_;
    bool ready_ = false;
};

// Every method call to the notification interface on the bus, whoever answers it or not.
class CallCounter {
public:
    CallCounter()
        : monitor_({"dbus-monitor", "--session", "type='method_call',interface='org.freedesktop.Notifications'"}) {
        // It prints the bus's NameAcquired signal once it listens.
        waitFor([&] {
            monitor_.finished();
            return monitor_.output().find("NameAcquired") != std::string::npos;
        });
    }
    int count() {
        monitor_.finished();
        int n = 0;
        for (size_t at = 0; (at = monitor_.output().find("interface=org.freedesktop.Notifications;", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }

private:
    Child monitor_;
};

// What the process writes to its standard error while the capture lives.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { text(); }
    std::string text() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path file_;
    int saved_ = -1;
};

class DesktopNotificationTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    PrivateBus daemon;
    std::unique_ptr<SdbusMediaControlBus> bus;

    void SetUp() override { ASSERT_TRUE(daemon.running()); }
    void connect() {
        std::string error;
        bus = SdbusMediaControlBus::connect(error);
        ASSERT_TRUE(bus) << error;
    }
    fs::path record(const char* name) { return fs::path(scratch.path()) / name; }
};

TEST_F(DesktopNotificationTest, ANotificationNamesTheSongAndReplacesTheOneBefore) {
    NotificationServer server(record("calls.txt"), {});
    ASSERT_TRUE(server.ready());
    connect();

    bus->notify({"Morning & Night", {"Ada Lind", "Bo <B>"}, "/covers/front cover.png"});
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 1; }));
    Call first = server.notifies()[0];
    const Call expected{{"method", "Notify"},
                        {"app", "Korvane Orlina Player"},
                        {"replaces", "0"},
                        {"icon", "orlina-player"},
                        {"summary", "Morning & Night"},
                        {"body", "Ada Lind, Bo &lt;B&gt;"},  // the server reads markup
                        {"actions", ""},
                        {"image-path", "file:///covers/front%20cover.png"},
                        {"desktop-entry", "orlina-player"},
                        {"suppress-sound", "true"},
                        {"timeout", "-1"},
                        {"id", "41"}};
    EXPECT_EQ(first, expected);

    // An ID3v1 title in Windows-1252, no artist and no cover.
    bus->notify({"Caf\xE9", {}, ""});
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 2; }));
    Call second = server.notifies()[1];
    EXPECT_EQ(second["summary"], "Caf\xC3\xA9");
    EXPECT_EQ(second["body"], "");
    EXPECT_EQ(second.count("image-path"), 0u) << "no cover, no image";
    EXPECT_EQ(second["replaces"], first["id"]);

    // Songs skipped through faster than the server answers: every call replaces the one shown,
    // and the last song is the one left on the screen.
    for (const char* title : {"One", "Two", "Three", "Four"}) bus->notify({title, {}, ""});
    ASSERT_TRUE(waitFor([&] { return server.notifies().back().at("summary") == "Four"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<Call> all = server.notifies();
    EXPECT_EQ(all.back().at("summary"), "Four") << "nothing older comes after the newest";
    for (size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].at("replaces"), "41") << all[i].at("summary");
        EXPECT_EQ(all[i].at("id"), "41") << all[i].at("summary");
    }
    int asked = 0;
    for (const Call& c : server.calls()) asked += c.at("method") == "GetCapabilities";
    EXPECT_EQ(asked, 1) << "the server is asked what it reads once";
}

TEST_F(DesktopNotificationTest, AServerWithoutMarkupGetsThePlainText) {
    NotificationServer server(record("calls.txt"), {"--plain"});
    ASSERT_TRUE(server.ready());
    connect();
    bus->notify({"Title", {"Bo <B>", "Simon & Cy"}, ""});
    ASSERT_TRUE(waitFor([&] { return server.notifies().size() == 1; }));
    EXPECT_EQ(server.notifies()[0]["body"], "Bo <B>, Simon & Cy");
}

// No server on the bus (the bus answers at once that nobody has the name), and a server that
// takes the call and never answers (the call times out): each song is one call, nothing is
// said, and a server that comes later shows the next song.
TEST_F(DesktopNotificationTest, WithoutAWorkingServerEachSongIsOneCallAndNothingIsSaid) {
    struct Row {
        const char* what;
        std::vector<std::string> serverFlags;  // empty: no server
        bool server;
        int waitMs;                            // longer than the player waits for an answer
    };
    const Row rows[] = {
        {"no server", {}, false, 1000},
        {"a server that hangs", {"--mute"}, true, 3000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path calls = record(row.server ? "mute.txt" : "none.txt");
        std::unique_ptr<NotificationServer> server;
        if (row.server) {
            server = std::make_unique<NotificationServer>(calls, row.serverFlags);
            ASSERT_TRUE(server->ready());
        }
        CallCounter counter;
        StderrCapture said(fs::path(scratch.path()) / "stderr.txt");
        connect();
        bus->notify({"First", {"Ada"}, ""});
        std::this_thread::sleep_for(std::chrono::milliseconds(row.waitMs));
        EXPECT_EQ(counter.count(), 1);
        bus->notify({"Second", {"Ada"}, ""});
        std::this_thread::sleep_for(std::chrono::milliseconds(row.waitMs));
        EXPECT_EQ(counter.count(), 2) << "one call for the next song, none again for the first";
        server.reset();

        // A server starts: the next song is shown.
        NotificationServer late(record(row.server ? "late-after-mute.txt" : "late.txt"), {});
        ASSERT_TRUE(late.ready());
        bus->notify({"Third", {"Ada"}, ""});
        ASSERT_TRUE(waitFor([&] { return late.notifies().size() == 1; }));
        EXPECT_EQ(late.notifies()[0]["summary"], "Third");
        bus.reset();
        EXPECT_EQ(said.text(), "") << "the player says nothing about notifications that could not be shown";
    }
}

}  // namespace

}  // namespace orlina::testing
