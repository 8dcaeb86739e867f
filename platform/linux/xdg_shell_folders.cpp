#include "platform/linux/xdg_shell_folders.h"
#include "platform/shell_folder_id.h"

#include <cstdlib>


namespace orlina {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string XdgShellFolders::folderPath(int folderId) {
    if (folderId != ProgramFilesFolderId) return {};
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (config && config[0] == '/') return withoutTrailingSlash(config);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withoutTrailingSlash(home) + "/.config";
    return {};
}

}  // namespace orlina
