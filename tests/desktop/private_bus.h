// A session bus of the test's own: a dbus-daemon started as the test's child, its address
// exported in DBUS_SESSION_BUS_ADDRESS, stopped by its pid at the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orlina::testing {

// A command run in the background with its standard output kept.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, bool keepStderr = false);
    ~Child();
    // Reads what is there without waiting; true once the child has ended.
    bool finished();
    int exitCode() const { return exitCode_; }
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }
    void stop();

private:
    void drain();
    pid_t pid_ = -1;
    int out_ = -1;
    int exitCode_ = -1;
    bool ended_ = false;
    std::string output_;
};

class PrivateBus {
public:
    PrivateBus();  // fails the test (with a message naming dbus-daemon) when it cannot start
    ~PrivateBus();
    bool running() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    Child daemon_;
    std::string address_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace orlina::testing
