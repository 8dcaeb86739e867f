#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/linux/unix_instance_lock.h"
#include "platform/linux/xdg_shell_folders.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    orlina::testing::ScratchFolder scratch;
    std::filesystem::path dir;
    std::string oldRuntime;
    void SetUp() override {
        dir = scratch.path();
        const char* r = getenv("XDG_RUNTIME_DIR");
        oldRuntime = r ? r : "";
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (oldRuntime.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    }
    bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 1000) > 0;
    }
};

TEST_F(InstanceLockTest, FirstTakesTheLockSecondSeesItAndTheMessageArrives) {
    auto first = std::make_unique<UnixInstanceLock>();
    EXPECT_FALSE(first->create("orlina"));
    ASSERT_GE(first->listenDescriptor(), 0);
    EXPECT_EQ(UnixInstanceLock::socketPath("orlina"), (dir / "orlina.instance").string());

    pid_t child = fork();
    if (child == 0) {
        UnixInstanceLock second;
        bool existed = second.create("orlina");
        second.broadcast("WM_ACTIVATEOLDINST_PB");
        _exit(existed && second.listenDescriptor() >= 0 ? 0 : 1);
    }
    // The new instance's probe for a live instance arrives first, as an empty connection that
    // has already hung up; the message comes from a peer that waits for the answer.
    std::string message;
    bool taken = false;
    for (int i = 0; i < 5 && message.empty(); ++i) {
        ASSERT_TRUE(readable(first->listenDescriptor()));
        taken = first->receive(message);
    }
    EXPECT_EQ(message, "WM_ACTIVATEOLDINST_PB");
    EXPECT_TRUE(taken);
    // The first instance ends on the message; the second then takes the lock over.
    first.reset();
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(InstanceLockTest, StaleSocketOfACrashedInstanceDoesNotBlockANewStart) {
    // A socket file nobody listens on, as a killed instance leaves it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (dir / "orlina.instance").string();
    strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(std::filesystem::exists(path));
    UnixInstanceLock lock;
    EXPECT_FALSE(lock.create("orlina"));
    EXPECT_GE(lock.listenDescriptor(), 0);
}

// A live holder that does not take connections, its queue full: the socket stays where it is,
// and the newcomer neither takes the lock nor listens beside it.
TEST_F(InstanceLockTest, AHolderWithAFullQueueKeepsItsSocketAndTheLock) {
    const std::string path = UnixInstanceLock::socketPath("orlina");
    int holder = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(holder, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            close(fd);
            break;
        }
        queued.push_back(fd);
    }
    struct stat before{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    UnixInstanceLock lock;
    EXPECT_TRUE(lock.create("orlina")) << "a busy holder is a live holder";
    EXPECT_FALSE(lock.broadcast("WM_ACTIVATEOLDINST_PB"));
    EXPECT_EQ(lock.listenDescriptor(), -1);
    struct stat after{};
    ASSERT_EQ(stat(path.c_str(), &after), 0) << "the holder's socket was removed";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the holder's socket was replaced";

    for (int fd : queued) close(fd);
    close(holder);
}

TEST_F(InstanceLockTest, AnyPeerMessageIsReadBackAsSent) {
    UnixInstanceLock lock;
    ASSERT_FALSE(lock.create("orlina"));
    for (std::string sent : {std::string("hello"), std::string("WM_ACTIVATEOLDINST_PB\n"), std::string()}) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strcpy(addr.sun_path, UnixInstanceLock::socketPath("orlina").c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        shutdown(fd, SHUT_WR);
        ASSERT_TRUE(readable(lock.listenDescriptor()));
        std::string got;
        EXPECT_TRUE(lock.receive(got));
        EXPECT_EQ(got, sent);
        close(fd);
    }
}

TEST(ShellFolders, ConfigFolderWithoutTrailingSlash) {
    struct Case {
        const char* config;
        const char* home;
        std::string expected;
    } cases[] = {{"/x/conf/", "/home/u", "/x/conf"}, {nullptr, "/home/u", "/home/u/.config"},
                 {"relative", "/home/u/", "/home/u/.config"}, {nullptr, nullptr, ""}};
    std::string oldConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    XdgShellFolders shell;
    for (const auto& c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(shell.folderPath(38), c.expected);
    }
    EXPECT_EQ(shell.folderPath(5), "");
    oldConfig.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    oldHome.empty() ? unsetenv("HOME") : setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace orlina
