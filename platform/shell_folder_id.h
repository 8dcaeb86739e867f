// The shell folder id the player asks the shell-folder facility for.
#pragma once

namespace orlina {

// Shell folder id of the program-files folder.
constexpr int ProgramFilesFolderId = 38;

}  // namespace orlina
