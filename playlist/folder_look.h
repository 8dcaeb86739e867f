// A cheap look at the working folder and at one song file in it, for a caller that chose a song
// from the folder earlier and wants to know whether that choice may have gone stale: two stat
// calls, where reading the folder again means listing and sorting every name in it.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

// The working folder's modification time changes whenever a name in it is added, removed or
// renamed; a look that differs means the songs in order may differ.
struct FolderLook {
    bool readable = false;
    uint64_t device = 0, inode = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const FolderLook&) const = default;
};

// A file rewritten, replaced by another of its name, or removed looks different.
struct FileLook {
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const FileLook&) const = default;
};

FolderLook lookAtWorkingFolder();
// `name` as the playlist gives it: relative to the working folder.
FileLook lookAtFile(const std::string& name);

}  // namespace orlina
