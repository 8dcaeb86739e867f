// Any file content: every request gives a text that stays inside its field, trimmed of spaces
// and free of zero bytes, and the genre is a number from 0 to 255.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/id3v1_tag.h"

namespace {

// A file in memory, opened by the reader through its name under /proc like any other file.
int memoryFile() {
    static int fd = memfd_create("id3v1-fuzz", 0);
    return fd;
}

const std::string& fuzzFile() {
    static const std::string path = "/proc/self/fd/" + std::to_string(memoryFile());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) abort();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
    const bool tagged = size >= 128 && data[size - 128] == 'T' && data[size - 127] == 'A' && data[size - 126] == 'G';
    struct Request {
        const char* name;
        size_t limit;
    } requests[] = {{"titel", 30}, {"artist", 30}, {"album", 30}, {"year", 4}, {"comment", 30}};
    for (const Request& r : requests) {
        std::string text = orlina::readTagField(r.name, fuzzFile());
        if (!tagged && !text.empty()) abort();
        if (text.size() > r.limit) abort();
        if (text.find('\0') != std::string::npos) abort();
        if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) abort();
    }
    std::string genre = orlina::readTagField("genre", fuzzFile());
    if (tagged != !genre.empty()) abort();
    if (tagged && genre != std::to_string(data[size - 1])) abort();
    if (!orlina::readTagField("Titel", fuzzFile()).empty()) abort();
    return 0;
}
