#include "platform/taglib/cover_art_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <vector>

#include "platform/file_write.h"

namespace orlina {

namespace {

// A picture another player is still writing under its temporary name is left alone for this
// long; one left behind by a player that ended mid-write counts as an old file after that.
constexpr time_t UnfinishedWriteSeconds = 60;

// The bytes' FNV-1a hash: the same picture in every song of an album is one file.
std::string hashName(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string extensionFor(const std::string& mime, const std::string& bytes) {
    if (mime == "image/png" || bytes.compare(0, 4, "\x89PNG") == 0) return ".png";
    if (mime == "image/jpeg" || mime == "image/jpg" || bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return ".jpg";
    return ".img";
}

bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

struct Entry {
    timespec used;
    std::string name;
    uint64_t bytes;
};

bool usedEarlier(const Entry& a, const Entry& b) {
    return std::tie(a.used.tv_sec, a.used.tv_nsec, a.name) < std::tie(b.used.tv_sec, b.used.tv_nsec, b.name);
}

}  // namespace

CoverArtFolder::CoverArtFolder(std::string cacheFolder, CoverArtLimits limits)
    : folder_(cacheFolder.empty() ? std::string() : cacheFolder + "/orlina-player/cover-art"), limits_(limits) {}

std::string CoverArtFolder::defaultCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache";
    return {};
}

std::string CoverArtFolder::keep(const std::string& bytes, const std::string& mime) {
    if (folder_.empty() || bytes.empty()) return {};
    const std::string name = hashName(bytes) + extensionFor(mime, bytes);
    const std::string target = folder_ + "/" + name;
    struct stat st{};
    if (stat(target.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == bytes.size()) {
        // Used again: it moves to the end of the line for removal.
        utimensat(AT_FDCWD, target.c_str(), nullptr, 0);
        return target;
    }
    if (!makeFolders(folder_)) return {};
    // Written beside its final name and renamed into place, so that a reader never sees half a
    // picture, even when two players store the same one at once.
    std::string temp = folder_ + "/.cover-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return {};
    const bool written = writeAll(fd, bytes) && fchmod(fd, 0644) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return {};
    }
    trim(name);
    return target;
}

void CoverArtFolder::trim(const std::string& keptNow) {
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return;
    std::vector<Entry> entries;
    size_t count = 0;
    uint64_t total = 0;
    const time_t now = std::time(nullptr);
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        struct stat st{};
        if (name == "." || name == ".." || fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        ++count;
        total += static_cast<uint64_t>(st.st_size);
        const bool beingWritten = name.rfind(".cover-", 0) == 0 && now - st.st_mtim.tv_sec < UnfinishedWriteSeconds;
        if (name != keptNow && !beingWritten) entries.push_back({st.st_mtim, name, static_cast<uint64_t>(st.st_size)});
    }
    closedir(dir);
    if (count <= limits_.files && total <= limits_.bytes) return;
    std::sort(entries.begin(), entries.end(), usedEarlier);
    for (const Entry& entry : entries) {
        if (count <= limits_.files && total <= limits_.bytes) break;
        const std::string path = folder_ + "/" + entry.name;
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
            --count;
            total -= std::min(total, entry.bytes);
        }
    }
}

}  // namespace orlina
