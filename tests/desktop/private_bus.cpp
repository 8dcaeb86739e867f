#include "tests/desktop/private_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace orlina::testing {

PrivateBus::PrivateBus() {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    // --fork returns once the daemon listens; it prints the address and then the daemon's pid.
    FILE* p = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>&1", "r");
    if (!p) {
        ADD_FAILURE() << "dbus-daemon could not be started (package dbus)";
        return;
    }
    char line[1024];
    std::string address, pid;
    if (fgets(line, sizeof line, p)) address = line;
    if (fgets(line, sizeof line, p)) pid = line;
    pclose(p);
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    if (address.rfind("unix:", 0) != 0 || pid.empty()) {
        ADD_FAILURE() << "dbus-daemon did not start a session bus (package dbus): " << address << pid;
        return;
    }
    address_ = address;
    pid_ = static_cast<pid_t>(std::atol(pid.c_str()));
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // The daemon is not our child (it forked away): wait until it is gone.
        for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (kill(pid_, 0) == 0) kill(pid_, SIGKILL);
    }
    if (hadPrevious_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

Child::Child(const std::vector<std::string>& argv, bool keepStderr) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (keepStderr) dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s\n", args[0]);
        _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
    stop();
    if (out_ >= 0) close(out_);
}

void Child::drain() {
    char buf[4096];
    ssize_t n;
    while (out_ >= 0 && (n = read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
}

bool Child::finished() {
    drain();
    if (ended_ || pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        drain();
    }
    return ended_;
}

void Child::stop() {
    if (pid_ <= 0 || ended_) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && !finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
    }
}

}  // namespace orlina::testing
