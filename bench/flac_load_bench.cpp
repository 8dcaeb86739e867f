// Full decode of a FLAC file into memory against the flac command line decoding the same file
// to nowhere, in the same run. Prints both times, their ratio, and our peak resident memory
// beyond the decoded samples.
// Usage: flac_load_bench FILE [REPETITIONS]
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pulse/flac_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size()) * 1024;
    return -1;
}

// CPU seconds (user + system) used so far by this process or by its waited-for children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPETITIONS]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    // Memory first, on a fresh process: the peak is the decode's own.
    const long rssBefore = statusBytes("VmRSS");
    size_t sampleBytes = 0;
    int64_t frames = 0;
    {
        orlina::DecodedAudio audio;
        std::string why;
        if (!orlina::decodeFlacFile(file, audio, &why)) {
            std::fprintf(stderr, "cannot decode %s: %s\n", file.c_str(), why.c_str());
            return 1;
        }
        sampleBytes = audio.bytes();
        frames = audio.frames;
    }
    const long peak = statusBytes("VmHWM");

    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    const std::string command = "flac -d -c -s '" + file + "' > /dev/null";
    for (int i = 0; i < reps; ++i) {
        // Alternating keeps both sides under the same load from the rest of the machine.
        auto start = Clock::now();
        double cpu = cpuSeconds(RUSAGE_SELF);
        {
            orlina::DecodedAudio audio;
            if (!orlina::decodeFlacFile(file, audio)) return 1;
        }
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        oursCpu.push_back(cpuSeconds(RUSAGE_SELF) - cpu);
        start = Clock::now();
        cpu = cpuSeconds(RUSAGE_CHILDREN);
        const int status = std::system(command.c_str());
        theirs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        theirsCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - cpu);
        if (status != 0) {
            std::fprintf(stderr, "'%s' failed\n", command.c_str());
            return 1;
        }
    }

    const double a = median(ours), b = median(theirs);
    std::printf("file: %s (%lld frames, %.1f MB of samples)\n", file.c_str(), static_cast<long long>(frames),
                sampleBytes / 1e6);
    std::printf("our full decode:       median %.3f s, best %.3f s, CPU %.3f s (%d runs)\n", a,
                *std::min_element(ours.begin(), ours.end()), median(oursCpu), reps);
    std::printf("flac -d -c -s > null:  median %.3f s, best %.3f s, CPU %.3f s\n", b,
                *std::min_element(theirs.begin(), theirs.end()), median(theirsCpu));
    std::printf("ratio ours/flac:       %.2f (target at most 0.70)\n", a / b);
    std::printf("peak RSS - samples:    %.1f MB (process before decoding: %.1f MB; limit: samples + 10 MB)\n",
                (peak - double(sampleBytes)) / 1e6, rssBefore / 1e6);
    std::printf("peak RSS - samples - process before decoding: %.1f MB\n",
                (peak - double(sampleBytes) - rssBefore) / 1e6);
    return 0;
}
