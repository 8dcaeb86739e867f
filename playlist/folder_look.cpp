/*
 * Takes stat snapshots for comparing later; a failed call gives the default look, so two failed
 * looks compare equal.
 */
#include "playlist/folder_look.h"

#include <sys/stat.h>

namespace orlina {

FolderLook lookAtWorkingFolder() {
    struct stat st {};
    if (::stat(".", &st) != 0) return {};
    return {true, uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

FileLook lookAtFile(const std::string& name) {
    struct stat st {};
    // stat follows links, so a link's look is its target's.
    if (name.empty() || ::stat(name.c_str(), &st) != 0) return {};
    return {true,
            uint64_t(st.st_dev),
            uint64_t(st.st_ino),
            int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec),
            int64_t(st.st_mtim.tv_nsec)};
}

}  // namespace orlina
