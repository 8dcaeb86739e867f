// Scan throughput on a 200 MB file without the tag, read from the page cache, beside
// `grep -c -F Xing` on the same file. Usage: header_scan_bench [FOLDER] (default: /tmp).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "bench/peer_timing.h"
#include "core/controls.h"
#include "core/player_state.h"
#include "media/header_scan.h"
#include "tests/doubles/simple_doubles.h"

using namespace orlina;

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string path = folder + "/orlina-scan-bench-" + std::to_string(getpid()) + ".bin";
    constexpr size_t Size = 200u * 1000 * 1000;
    {
        // Random bytes, as compressed audio looks; any "Xing" that chance puts in is broken up.
        std::mt19937_64 random(7);
        std::vector<char> block(1 << 20);
        std::ofstream out(path, std::ios::binary);
        for (size_t written = 0; written < Size; written += block.size()) {
            for (size_t i = 0; i < block.size(); i += 8) {
                uint64_t v = random();
                std::memcpy(&block[i], &v, 8);
            }
            for (size_t i = 0; i + 4 <= block.size(); ++i)
                if (std::memcmp(&block[i], "Xing", 4) == 0) block[i] = 'x';
            // A tag split across this block's end and the next one's start is broken up too.
            block.back() = 'Z';
            out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), Size - written)));
        }
    }
    testing::TestPlatform platform;
    platform.toolkit.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
    platform.toolkit.createText(InfoText, 0, 0, 300, 60, "", false);

    // Both read the file once to have it in the page cache.
    bench::runQuietly({"cat", path});
    int grepStatus = 0;
    double grep = bench::bestOf(7, [&] { grepStatus = bench::runQuietly({"grep", "-c", "-F", "Xing", path}); });
    double scan = bench::bestOf(7, [&] {
        state().isVbr = 0;
        scanHeader(path);
    });
    unlink(path.c_str());
    if (grepStatus != 1 || state().isVbr != 0) {
        std::fprintf(stderr, "the file should hold no tag (grep status %d, isVbr %lld)\n", grepStatus,
                     static_cast<long long>(state().isVbr));
        return 1;
    }
    std::printf("scanHeader          %.4f s  %.2f GB/s\n", scan, Size / scan / 1e9);
    std::printf("grep -c -F Xing     %.4f s  %.2f GB/s\n", grep, Size / grep / 1e9);
    std::printf("ratio grep/scan     %.2f  (above 1: the scan is faster)\n", grep / scan);
    return 0;
}
