// Any bytes as the settings file: loading never fails hard, and what it read survives a save and
// a second load unchanged. The saved file must be exactly the six fixed bytes (missing ones as
// zeros) and the folder text up to its first line end or zero byte, nothing more.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/player_state.h"
#include "settings/settings_file.h"

namespace {

// One private settings folder for the whole run, on a memory file system where there is one:
// every save syncs, and on a disk that would be most of the run's time.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/orlina-settings-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern + "/";
    }
    ~ScratchFolder() {
        std::remove((path + orlina::SettingsFileName).c_str());
        rmdir(path.c_str());
    }
};

const std::string& settingsFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

std::string filePath() { return settingsFolder() + orlina::SettingsFileName; }

void writeFile(const uint8_t* data, size_t size) {
    std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

std::string readFile() {
    std::ifstream in(filePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a save of the loaded record must put on disk, worked out from the input bytes alone.
std::string expectedRecord(const uint8_t* data, size_t size) {
    std::string record(6, '\0');
    std::memcpy(record.data(), data, size < 6 ? size : 6);
    if (size < 6) return record;
    for (size_t i = 6; i < size && data[i] != '\r' && data[i] != '\n' && data[i] != '\0'; ++i)
        record += static_cast<char>(data[i]);
    return record;
}

struct Loaded {
    int64_t songVolume, autoNext, windowX, windowY, savedX, savedY;
    std::string lastFolder;
    bool operator==(const Loaded&) const = default;
};

Loaded loadFresh() {
    orlina::resetPlayerState();
    orlina::state().settingsFolder = settingsFolder();
    orlina::loadSettings();
    const orlina::PlayerState& s = orlina::state();
    return {s.songVolume, s.autoNext, s.windowX, s.windowY, s.savedX, s.savedY, s.lastFolder};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFile(data, size);
    const Loaded first = loadFresh();
    if (first.songVolume < -128 || first.songVolume > 127 || first.autoNext < -128 || first.autoNext > 127)
        std::abort();
    if (first.savedX != first.windowX || first.savedY != first.windowY) std::abort();
    if (first.lastFolder.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();

    orlina::writeSettings();
    if (readFile() != expectedRecord(data, size)) std::abort();
    if (!(loadFresh() == first)) std::abort();
    return 0;
}
