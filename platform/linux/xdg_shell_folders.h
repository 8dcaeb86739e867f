// Shell folders on Linux: the program-files folder is the user's configuration folder.
#pragma once

#include "platform/shell_folders.h"

namespace orlina {

class XdgShellFolders : public ShellFolders {
public:
    // $XDG_CONFIG_HOME, else $HOME/.config, without a trailing slash; empty when neither is set.
    std::string folderPath(int folderId) override;
};

}  // namespace orlina
