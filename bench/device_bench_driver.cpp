// Plays one song for a while and reports what it cost, either through our song device or
// through the mpv command line, measured the same way for both: CPU seconds and peak resident
// memory from the kernel's resource accounting, and the time from the start (our open, or mpv's
// launch) until the song's position advances.
// Usage: device_bench_driver ours|mpv FILE SECONDS
// Prints one line: startup_ms=N cpu_s=N max_rss_kb=N
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/mpv/mpv_media_device.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds(const rusage& u) {
    // Whole seconds and microseconds are summed apart: 1.25 s of user time and 0.5 s of system
    // time give 1 + 750000 / 1e6 = 1.75.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the device inside this process, so RUSAGE_SELF also counts the driver's own polling and
// start-up.
int ours(const std::string& file, int seconds) {
    orlina::MpvMediaDevice device;
    auto start = Clock::now();
    if (device.sendString("OPEN \"" + file + "\" Type MPEGVIDEO ALIAS MP3_1", nullptr, 0) != 0 ||
        device.sendString("play MP3_1", nullptr, 0) != 0) {
        std::fprintf(stderr, "device_bench_driver: the device could not play %s\n", file.c_str());
        return 1;
    }
    // Starts as "0" so that the first loop test has a number to read before any query has run.
    char reply[260] = "0";
    // Gives up after 10 s without failing the run, so a startup_ms near 10000 means the position
    // was never seen to advance.
    while (std::atoll(reply) <= 0 && msSince(start) < 10000) {
        device.sendString("status MP3_1 position", reply, sizeof reply);
        std::this_thread::sleep_for(1ms);
    }
    double startup = msSince(start);
    // The deadline counts from the open, not from here: with 5 seconds asked and a start-up of 200
    // ms, about 4.8 s remain.
    std::this_thread::sleep_until(start + std::chrono::seconds(seconds));
    // Closed before the usage is read, so that the cost of closing is part of the result.
    device.sendString("close MP3_1", nullptr, 0);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("startup_ms=%.0f cpu_s=%.3f max_rss_kb=%ld\n", startup, cpuSeconds(u), u.ru_maxrss);
    return 0;
}

// Asks mpv's JSON socket for time-pos; true once it is above 0.
bool mpvAdvancing(const std::string& socketPath) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short of the zeroed field, which keeps the path terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    bool advancing = false;
    // Until mpv has made its socket the connect fails, which reads as not advancing yet; the
    // caller simply asks again on a new connection.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char request[] = "{\"command\":[\"get_property\",\"time-pos\"]}\n";
        // The newline ends the JSON command; the string's closing NUL is not sent.
        if (write(fd, request, sizeof request - 1) == ssize_t(sizeof request - 1)) {
            char answer[512] = {};
            ssize_t n = read(fd, answer, sizeof answer - 1);
            const char* data = n > 0 ? std::strstr(answer, "\"data\":") : nullptr;
            // The 7 skips the characters of "data": itself, so an answer with "data":0.023 yields
            // 0.023; a null there reads as 0.
            advancing = data != nullptr && std::atof(data + 7) > 0;
        }
    }
    close(fd);
    return advancing;
}

int mpv(const std::string& file, int seconds) {
    char dir[] = "/tmp/device-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so dir has to be a writable array.
    if (!mkdtemp(dir)) return 1;
    const std::string socketPath = std::string(dir) + "/mpv.sock";
    const std::string ipc = "--input-ipc-server=" + socketPath, length = "--length=" + std::to_string(seconds);
    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        execlp("mpv", "mpv", "--no-video", "--ao=pulse", "--really-quiet", "--no-config", ipc.c_str(),
               length.c_str(), "--", file.c_str(), nullptr);
        // Reached only when mpv could not be launched; _exit leaves the stdio buffers copied from
        // the parent unflushed.
        _exit(127);
    }
    while (!mpvAdvancing(socketPath) && msSince(start) < 10000) std::this_thread::sleep_for(1ms);
    double startup = msSince(start);
    int status = 0;
    rusage u{};
    // Waits for mpv to end by itself and takes the usage of that child, which leaves this driver's
    // polling out of the figures.
    wait4(child, &status, 0, &u);
    unlink(socketPath.c_str());
    // rmdir removes only an empty folder, hence the socket goes first.
    rmdir(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "device_bench_driver: mpv failed on %s\n", file.c_str());
        return 1;
    }
    std::printf("startup_ms=%.0f cpu_s=%.3f max_rss_kb=%ld\n", startup, cpuSeconds(u), u.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ours|mpv FILE SECONDS\n", argv[0]);
        return 2;
    }
    const std::string which = argv[1], file = argv[2];
    const int seconds = std::atoi(argv[3]);
    if (which == "ours") return ours(file, seconds);
    if (which == "mpv") return mpv(file, seconds);
    std::fprintf(stderr, "usage: %s ours|mpv FILE SECONDS\n", argv[0]);
    return 2;
}
