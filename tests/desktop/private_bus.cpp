/*
 * Runs commands as child processes and points DBUS_SESSION_BUS_ADDRESS at a dbus-daemon of its own
 * while a PrivateBus lives. A child's output waits in a pipe that is read when finished() is
 * called, so a caller has to poll finished() to see new output. The bus constructor polls in this
 * way until the address line arrives, and its destructor stops the daemon before it restores the
 * environment.
 */
#include "tests/desktop/private_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace orlina::testing {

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
    // Without O_NONBLOCK, drain() would hang on a child that runs but writes nothing.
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
        // A death by signal is reported as shells do it: SIGTERM, 15, gives 143.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        drain();
    }
    return ended_;
}

// Allows 100 waits of 20 ms, about 2 s, after SIGTERM, then kills and reaps the child. The ended_
// check matters because the pid of a reaped child may already belong to another process.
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

PrivateBus::PrivateBus()
    : daemon_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, true) {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    // The daemon prints its address once it listens.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (daemon_.output().find('\n') == std::string::npos && !daemon_.finished() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string line = daemon_.output().substr(0, daemon_.output().find('\n'));
    // Standard error shares the pipe, so the message of a daemon that failed is in the output.
    // Returning here leaves address_ empty, which makes running() false.
    if (line.rfind("unix:", 0) != 0) {
        ADD_FAILURE() << "dbus-daemon did not start a session bus (package dbus): " << daemon_.output();
        return;
    }
    address_ = line;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    daemon_.stop();
    if (hadPrevious_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace orlina::testing
