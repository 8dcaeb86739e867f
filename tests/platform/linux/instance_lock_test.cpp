#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <stddef.h>
#include <unistd.h>

#include <condition_variable>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <vector>

#include "platform/linux/unix_instance_lock.h"
#include "platform/linux/xdg_shell_folders.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {

namespace {

using Claim = InstanceLock::Claim;

// Sets an environment variable for the test's length (nullptr unsets it).
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because a later setenv or unsetenv may invalidate
        // the pointer from getenv. had_ keeps a variable that was unset apart from one that was
        // empty, so the destructor can restore either.
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        set(value);
    }
    ~EnvironmentValue() { set(had_ ? old_.c_str() : nullptr); }
    // May be called again during a test; the destructor still restores the value found at
    // construction.
    void set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Messages the lock's thread hands over, for the test's thread to wait for.
struct Inbox {
    // Guards messages, which the lock's thread appends to while the test's thread waits.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> messages;
    // The returned function points back at this Inbox, so serving has to end before the Inbox
    // does.
    InstanceLock::MessageHandler handler() {
        return [this](const std::string& m) {
            std::lock_guard<std::mutex> hold(mutex);
            messages.push_back(m);
            arrived.notify_all();
        };
    }
    // Counts messages that came before the call as well, since the condition is checked before the
    // first wait. Gives false after 3 seconds, so a test that expects no further message spends
    // that whole time here.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> hold(mutex);
        return arrived.wait_for(hold, std::chrono::seconds(3), [&] { return messages.size() >= count; });
    }
};

// Leaves a socket file nobody listens on, as a killed instance leaves it.
void leaveStaleSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path.c_str());
    // bind creates the file and fails if the path already exists, so a caller that repeats this
    // must remove the old file first.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the descriptor leaves the file behind. As listen was never called, a connection to
    // it is refused.
    close(fd);
}

// Returns a connected descriptor that the caller closes, or -1 when nobody accepts connections at
// the path.
int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class InstanceLockTest : public ::testing::Test {
protected:
    // Declared first because the members below take their paths from it. Destruction runs the
    // other way, so the environment is restored before the folder object goes.
    orlina::testing::ScratchFolder scratch;
    std::filesystem::path dir = scratch.path();
    EnvironmentValue runtime{"XDG_RUNTIME_DIR", scratch.path().c_str()};
    // The place the lock falls back to when the runtime folder cannot be used.
    EnvironmentValue tmp{"TMPDIR", scratch.path().c_str()};
    std::string path = scratch.path() + "/orlina.instance";
};

TEST_F(InstanceLockTest, FirstTakesTheLockSecondSeesItAndTheMessageArrivesOnTheLocksThread) {
    auto first = std::make_unique<UnixInstanceLock>();
    Inbox inbox;
    // The handler is set before the lock exists, so the first peer already finds it in place.
    first->serve(inbox.handler());
    EXPECT_EQ(first->create("orlina"), Claim::Ours);
    EXPECT_EQ(first->socketPath(), path);

    // The child is a second instance in a process of its own. A failed expectation there would not
    // reach this test's result, so it reports through its exit status.
    pid_t child = fork();
    if (child == 0) {
        UnixInstanceLock second;
        const Claim claim = second.create("orlina");
        const bool handedOver = second.broadcast("WM_ACTIVATEOLDINST_PB");
        // Status 0 needs all three in this order: the claim was refused, the message was handed
        // over, and the lock then belonged to the second instance. _exit skips the destructors of
        // the objects copied by fork, the first lock among them.
        _exit(claim == Claim::HeldByOther && handedOver && second.held() ? 0 : 1);
    }
    // The new instance's probe for a live instance arrives first, as an empty connection that
    // has already hung up: only the message from the peer that waits is handed over.
    ASSERT_TRUE(inbox.waitFor(1));
    EXPECT_EQ(inbox.messages, std::vector<std::string>{"WM_ACTIVATEOLDINST_PB"});
    // The first instance ends on the message; the second then takes the lock over.
    first.reset();
    // The reset has to come before this wait, since the child can report 0 only once it holds the
    // lock.
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(InstanceLockTest, StaleSocketOfACrashedInstanceDoesNotBlockANewStart) {
    leaveStaleSocket(path);
    UnixInstanceLock lock;
    EXPECT_EQ(lock.create("orlina"), Claim::Ours);
    EXPECT_TRUE(lock.held());
    const int peer = connectTo(path);
    EXPECT_GE(peer, 0) << "the new socket listens";
    close(peer);
}

// Starts that find the same stale socket at the same moment: each may remove only a socket
// that refuses, so exactly one of them ends up holding the lock, in every round.
TEST_F(InstanceLockTest, StartsRacingOverAStaleSocketLeaveExactlyOneHolder) {
    constexpr int Rounds = 200, Starts = 8;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        leaveStaleSocket(path);
        // go releases the children together, done brings back one letter from each, and hold keeps
        // them alive until all have answered.
        int go[2], done[2], hold[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(done), 0);
        ASSERT_EQ(pipe(hold), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < Starts; ++i) {
            pid_t child = fork();
            if (child == 0) {
                // The children drop their copies of the write ends. Otherwise the read on hold
                // below would never see the end of the pipe, because the children themselves would
                // keep it open.
                close(go[1]);
                close(hold[1]);
                char byte;
                if (read(go[0], &byte, 1) != 1) _exit(3);
                UnixInstanceLock lock;
                const Claim claim = lock.create("orlina");
                // U stands for any other claim. It counts neither as holder nor as refused, so the
                // totals checked below would not add up.
                const char answer = claim == Claim::Ours ? 'O' : claim == Claim::HeldByOther ? 'H' : 'U';
                if (write(done[1], &answer, 1) < 0) _exit(3);
                // Hold on until every start has answered: a holder that went early would free
                // the lock for a later one.
                if (read(hold[0], &byte, 1) < 0) _exit(3);
                _exit(0);
            }
            children.push_back(child);
        }
        close(go[0]);
        // With the parent's copy closed, the read loop below can also end when the last child is
        // gone, not only when all answers are in.
        close(done[1]);
        close(hold[0]);
        // One byte for each child, written at once, so they all wake at about the same moment.
        ASSERT_EQ(write(go[1], std::string(Starts, 'g').data(), Starts), Starts);
        std::string answers;
        char c;
        while (answers.size() < Starts && read(done[0], &c, 1) == 1) answers += c;
        close(hold[1]);  // lets the children end
        close(go[1]);
        close(done[0]);
        for (pid_t child : children) waitpid(child, nullptr, 0);
        // A good round has one O and seven H in any order.
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'O'), 1) << answers;
        EXPECT_EQ(std::count(answers.begin(), answers.end(), 'H'), Starts - 1) << answers;
        // Clears the path for the next round, whose bind would fail on an existing file.
        unlink(path.c_str());
    }
}

// A live holder that does not take connections, its queue full: the socket stays where it is,
// and the newcomer neither takes the lock nor listens beside it.
TEST_F(InstanceLockTest, AHolderWithAFullQueueKeepsItsSocketAndTheLock) {
    int holder = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // With the smallest backlog and no call to accept, a few connections fill the queue.
    ASSERT_EQ(listen(holder, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        // Non-blocking, so that connect fails with EAGAIN on a full queue instead of waiting for a
        // holder that never accepts.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            close(fd);
            break;
        }
        queued.push_back(fd);
    }
    // The inode is compared afterwards, because a socket removed and bound again under the same
    // name would still pass a mere check that the file exists.
    struct stat before{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    UnixInstanceLock lock;
    EXPECT_EQ(lock.create("orlina"), Claim::HeldByOther) << "a busy holder is a live holder";
    EXPECT_FALSE(lock.broadcast("WM_ACTIVATEOLDINST_PB"));
    EXPECT_FALSE(lock.problem().empty()) << "the user is told why";
    EXPECT_FALSE(lock.held());
    struct stat after{};
    ASSERT_EQ(stat(path.c_str(), &after), 0) << "the holder's socket was removed";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the holder's socket was replaced";

    for (int fd : queued) close(fd);
    close(holder);
}

TEST_F(InstanceLockTest, PeerMessagesAreHandedOverAsSentUntilServingStops) {
    UnixInstanceLock lock;
    Inbox inbox;
    lock.serve(inbox.handler());
    ASSERT_EQ(lock.create("orlina"), Claim::Ours);
    std::vector<std::string> sent = {"hello", "WM_ACTIVATEOLDINST_PB\n", ""};
    for (size_t i = 0; i < sent.size(); ++i) {
        const std::string& message = sent[i];
        int fd = connectTo(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
        shutdown(fd, SHUT_WR);
        // The count to wait for is the one before this message: the server may hand it over
        // before the count is read.
        ASSERT_TRUE(inbox.waitFor(i + 1)) << message;
        close(fd);
    }
    EXPECT_EQ(inbox.messages, sent);
    // Once serve(nullptr) has returned, nothing reaches the old handler.
    lock.serve(nullptr);
    int late = connectTo(path);
    ASSERT_GE(late, 0);
    shutdown(late, SHUT_WR);
    EXPECT_FALSE(inbox.waitFor(sent.size() + 1));
    close(late);
}

// Where the lock lives in each situation of the folders, and that a second start finds it there:
// exactly one holder, never a start that runs without a lock.
TEST_F(InstanceLockTest, EveryFolderSituationGivesOneLockThatASecondStartFinds) {
    const std::string uid = std::to_string(getuid());
    const std::string tmpFolder = scratch / ("orlina-" + uid);
    const std::string inTmp = tmpFolder + "/orlina.instance";
    // A leading zero byte puts a Linux socket name in the abstract namespace, where no file is
    // made and folder permissions play no part.
    const std::string abstractName = std::string(1, '\0') + inTmp;
    // The two long parts with their slashes take 122 bytes, more than the 108 that a Linux socket
    // address has for its path.
    const std::string longFolder = scratch.path() + "/" + std::string(60, 'l') + "/" + std::string(60, 'm');
    std::filesystem::create_directories(longFolder);
    const std::string other = scratch.makeFolder("elsewhere");
    struct Case {
        const char* what;
        std::string runtime;                  // XDG_RUNTIME_DIR; empty: unset
        std::function<void()> prepareTmp;     // what the private folder's place holds first
        std::string expected;
    } cases[] = {
        {"a runtime folder", scratch.path(), [] {}, path},
        {"a missing runtime folder", scratch / "missing", [] {}, inTmp},
        {"a runtime folder that refuses sockets", "/sys", [] {}, inTmp},
        {"a runtime path too long for a socket address", longFolder, [] {}, inTmp},
        {"no runtime folder", "", [] {}, inTmp},
        {"a private folder open to others", "",
         [&] { mkdir(tmpFolder.c_str(), 0700), chmod(tmpFolder.c_str(), 0755); }, abstractName},
        {"a private folder that is a link", "", [&] { symlink(other.c_str(), tmpFolder.c_str()); }, abstractName},
        {"a private folder of another user", "",
         [&] { mkdir(tmpFolder.c_str(), 0700), (void)!chown(tmpFolder.c_str(), 65534, 65534); }, abstractName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The error code overloads do not throw when there is nothing to remove.
        std::error_code ignored;
        std::filesystem::remove(tmpFolder, ignored);
        std::filesystem::remove_all(tmpFolder, ignored);
        c.prepareTmp();
        runtime.set(c.runtime.empty() ? nullptr : c.runtime.c_str());
        // Two objects in one process are enough, since the second is refused by the socket and not
        // by a process id. Both go at the end of the round, before the next one rearranges the
        // folder.
        UnixInstanceLock first, second;
        ASSERT_EQ(first.create("orlina"), Claim::Ours) << first.problem();
        EXPECT_EQ(first.socketPath(), c.expected);
        EXPECT_EQ(second.create("orlina"), Claim::HeldByOther) << second.problem();
        EXPECT_EQ(second.socketPath(), first.socketPath());
        if (c.expected == path) {
            EXPECT_FALSE(std::filesystem::exists(tmpFolder)) << "made though not needed";
        }
        if (c.expected == inTmp) {
            struct stat st{};
            // lstat looks at the entry itself, so a link to a suitable folder would not pass for
            // the folder.
            ASSERT_EQ(lstat(tmpFolder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << "the private folder is made with mode 0700";
        }
    }
}

// A name held by a program of another user is not ours to end or take: the start is refused,
// and says why.
TEST_F(InstanceLockTest, AListenerOfAnotherUserIsNotEndedAndTheStartSaysWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
    runtime.set(nullptr);
    mkdir((scratch / ("orlina-" + std::to_string(getuid()))).c_str(), 0755);  // the abstract name then
    // Must match the name the lock builds byte for byte, or the two would not meet.
    const std::string name = std::string(1, '\0') + scratch.path() + "/orlina-" + std::to_string(getuid()) + "/orlina.instance";
    // The child writes here once it listens, so the lock is not tried before the name is taken.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t foreign = fork();
    if (foreign == 0) {
        // The group goes first, because after giving up root the process may no longer change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The name begins with a zero byte, so a string copy would stop at once.
        memcpy(addr.sun_path, name.data(), name.size());
        // The length ends exactly with the name. In the abstract namespace every counted byte
        // belongs to the name, so passing the full structure size would bind a different one.
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), offsetof(sockaddr_un, sun_path) + name.size()) != 0 ||
            listen(fd, 8) != 0)
            _exit(3);
        if (write(ready[1], "r", 1) < 0) _exit(3);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    UnixInstanceLock lock;
    EXPECT_EQ(lock.create("orlina"), Claim::HeldByOther);
    EXPECT_FALSE(lock.broadcast("WM_ACTIVATEOLDINST_PB"));
    EXPECT_NE(lock.problem().find("another user"), std::string::npos) << lock.problem();
    EXPECT_FALSE(lock.held());
    kill(foreign, SIGKILL);
    waitpid(foreign, nullptr, 0);
}

TEST(ShellFolders, ConfigFolderWithoutTrailingSlash) {
    // A trailing slash is dropped from either variable, a relative configuration path is ignored
    // in favour of the home folder, and with neither variable set the result is empty.
    struct Case {
        const char* config;
        const char* home;
        std::string expected;
    } cases[] = {{"/x/conf/", "/home/u", "/x/conf"}, {nullptr, "/home/u", "/home/u/.config"},
                 {"relative", "/home/u/", "/home/u/.config"}, {nullptr, nullptr, ""}};
    // Copied before the loop changes the variables; an empty copy stands for unset when they are
    // restored.
    std::string oldConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    // One object serves all the cases, so the environment has to be read at each call and not kept
    // from construction.
    XdgShellFolders shell;
    for (const auto& c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(shell.folderPath(38), c.expected);
    }
    // A folder number without a path here gives an empty string, even though HOME was unset by the
    // last case.
    EXPECT_EQ(shell.folderPath(5), "");
    oldConfig.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    oldHome.empty() ? unsetenv("HOME") : setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace orlina
