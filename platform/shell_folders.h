// Shell folders of the user's session.
#pragma once

#include <string>

namespace orlina {

class ShellFolders {
public:
    virtual ~ShellFolders() = default;
    // The path of a shell folder without a trailing separator; empty when it cannot be found.
    virtual std::string folderPath(int folderId) = 0;
};

}  // namespace orlina
