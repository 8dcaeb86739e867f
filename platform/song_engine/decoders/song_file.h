// A song file opened for one decoder: regular, non-empty files only, opened without blocking so
// that a FIFO or a device under a song's name never stalls the main thread. Reads go through the
// descriptor (no stdio buffer), so the sniffing's positional reads and a library's own reads
// never disturb each other.
#pragma once

#include <cstdint>
#include <string>

namespace orlina::song_engine {

class SongFile {
public:
    SongFile() = default;
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;
    ~SongFile();

    // false (and nothing open) for a missing file, a folder, a FIFO, a device or an empty file.
    bool open(const std::string& path);
    int fd() const { return fd_; }
    int64_t size() const { return size_; }

    // Up to `bytes` bytes at `offset`, not moving the read position; short at the end, -1 on error.
    long readAt(int64_t offset, void* to, long bytes) const;
    // The descriptor's own position, for the libraries' read callbacks.
    long read(void* to, long bytes);
    int64_t seek(int64_t offset, int whence);
    int64_t tell() const;

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace orlina::song_engine
