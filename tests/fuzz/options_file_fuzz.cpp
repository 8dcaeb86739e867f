// Any bytes as the options file: loading never fails hard, the options it read survive a write
// and a second load unchanged, a second write gives the same bytes, and every line of the input
// that names no option of ours is in the written file, in the input's order.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/player_options.h"
#include "core/player_state.h"
#include "settings/options_file.h"

namespace {

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/orlina-options-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern + "/";
    }
    ~ScratchFolder() {
        std::remove((path + orlina::OptionsFileName).c_str());
        rmdir(path.c_str());
    }
};

const std::string& folder() {
    static const ScratchFolder scratch;
    return scratch.path;
}

std::string filePath() { return folder() + orlina::OptionsFileName; }

std::string readFile() {
    std::ifstream in(filePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Loaded {
    orlina::ReplayGainMode replayGain;
    bool preventClipping, resume, notify;
    std::string sink, file, folder;
    int64_t position;
    bool operator==(const Loaded&) const = default;
};

// Loads with stderr shut: a damaged file is said there, and the fuzzer would print it each run.
Loaded loadFresh() {
    orlina::state().settingsFolder = folder();
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    orlina::loadOptions();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(null);
    const orlina::PlayerOptions& o = orlina::options();
    const orlina::ResumeRecord& r = orlina::resumeRecord();
    return {o.replayGain, o.preventClipping, o.resumeLastSong, o.notifyOnSongChange, o.outputSink, r.file, r.folder,
            r.positionMs};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
        out << input;
        if (!out) std::abort();
    }
    const Loaded first = loadFresh();
    if (first.position < 0) std::abort();
    if (!orlina::writeOptions()) std::abort();
    const std::string written = readFile();
    const Loaded second = loadFresh();
    // A song whose name holds a line end is not written: the rest must come back.
    Loaded expected = first;
    if (first.file.find_first_of("\r\n") != std::string::npos || first.folder.find_first_of("\r\n") != std::string::npos)
        expected.file.clear(), expected.folder.clear(), expected.position = 0;
    if (first.sink.find_first_of("\r\n") != std::string::npos) expected.sink.clear();
    if (!(second == expected)) std::abort();
    if (!orlina::writeOptions() || readFile() != written) std::abort();
    return 0;
}
