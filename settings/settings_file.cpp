// The settings record on disk: 6 bytes (volume, auto-next, window x and y) and the last folder.
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "core/paths.h"
#include "core/player_state.h"
#include "platform/file_write.h"

namespace orlina {

namespace {

constexpr size_t FixedBytes = 6;

bool writePending = false;  // a save was asked for since the last write
bool unsynced = false;      // a write is not yet known to be on the disk
void (*writtenObserver)() = nullptr;

std::string settingsPath() { return state().settingsFolder + SettingsFileName; }

// Interrupted calls are retried; everything else is the caller's failure.
ssize_t readSome(int fd, unsigned char* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// The record as it goes to disk; the values are cut to their low bits on purpose, so that a
// stray position outside 16 bits comes back as the same wrapped value every time.
std::string encodeRecord() {
    const PlayerState& s = state();
    std::string bytes(FixedBytes, '\0');
    bytes[0] = static_cast<char>(static_cast<uint8_t>(s.songVolume));
    bytes[1] = static_cast<char>(static_cast<uint8_t>(s.autoNext));
    const auto x = static_cast<uint16_t>(s.windowX);
    const auto y = static_cast<uint16_t>(s.windowY);
    bytes[2] = static_cast<char>(x & 0xFF);
    bytes[3] = static_cast<char>(x >> 8);
    bytes[4] = static_cast<char>(y & 0xFF);
    bytes[5] = static_cast<char>(y >> 8);
    bytes += s.lastFolder;
    return bytes;
}

// Opens the file the way the loader needs it: read-write and created when missing, but never
// truncated. A file that may only be read (read-only medium) still gives its values.
int openForLoading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // A folder, pipe or device under the settings name is not ours to read.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A name next to the settings file that no other save, of this or another process, uses.
std::string temporaryName(int attempt) {
    static std::atomic<unsigned> counter{0};
    return settingsPath() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

void syncFolder() {
    const std::string folder = state().settingsFolder.empty() ? "." : state().settingsFolder;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int64_t pathSize(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return -1;
    if (S_ISDIR(info.st_mode)) return -2;
    return static_cast<int64_t>(info.st_size);
}

void loadSettings() {
    const int fd = openForLoading(settingsPath());
    if (fd < 0) return;

    // A short file reads as though the missing bytes were zeros.
    unsigned char fixed[FixedBytes] = {};
    size_t got = 0;
    while (got < FixedBytes) {
        ssize_t n = readSome(fd, fixed + got, FixedBytes - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }

    // The folder text ends at the first line end or zero byte; whatever follows is ignored.
    std::string folder;
    if (got == FixedBytes) {
        unsigned char chunk[4096];
        bool ended = false;
        while (!ended) {
            ssize_t n = readSome(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (chunk[i] == '\r' || chunk[i] == '\n' || chunk[i] == '\0') {
                    ended = true;
                    break;
                }
                folder += static_cast<char>(chunk[i]);
            }
        }
    }
    ::close(fd);

    PlayerState& s = state();
    s.songVolume = static_cast<int8_t>(fixed[0]);
    s.autoNext = static_cast<int8_t>(fixed[1]);
    s.windowX = static_cast<int16_t>(static_cast<uint16_t>(fixed[2] | (fixed[3] << 8)));
    s.windowY = static_cast<int16_t>(static_cast<uint16_t>(fixed[4] | (fixed[5] << 8)));
    s.lastFolder = folder;
    s.savedX = s.windowX;
    s.savedY = s.windowY;
}

void saveSettings() { writePending = true; }

void writePendingSettings() {
    if (!writePending) return;
    writeSettings();
}

// The new record goes to a file of its own first and replaces the old one in a single rename, so
// a reader never sees half a record and a full disk in the middle of a save leaves the previous
// record whole. No flush here: on a busy disk it can take long, and this runs in the loop.
void writeSettings() {
    writePending = false;
    const std::string record = encodeRecord();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return;
    }
    if (fd < 0) return;

    bool written = writeAll(fd, record);
    if (::close(fd) != 0) written = false;
    if (!written || ::rename(temporary.c_str(), settingsPath().c_str()) != 0) {
        ::unlink(temporary.c_str());
        return;
    }
    unsynced = true;
    if (writtenObserver) writtenObserver();
}

void syncSettings() {
    if (!unsynced) return;
    unsynced = false;
    const int fd = ::open(settingsPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    syncFolder();
}

void setSettingsWrittenObserver(void (*observer)()) { writtenObserver = observer; }

bool createSettings() {
    const std::string& folder = state().settingsFolder;
    if (::mkdir(folder.c_str(), 0755) != 0 && !(errno == EEXIST && pathSize(folder) == -2)) return false;
    // O_EXCL: a record that is there already (another start made it meanwhile) is left as it is.
    int fd = ::open(settingsPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    state().lastFolder = workingFolder();
    writeSettings();
    return true;
}

}  // namespace orlina
