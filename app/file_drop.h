// Files dropped onto the main window from a file manager: the first one is opened as the Load
// or the Load Movie dialog opens the file chosen in it.
#pragma once

#include <string>

namespace orlina {

// Whether a window takes a drop now: only the main window does, and not while a wait for the
// user (the About box, a file dialog, a message box) holds the main loop.
bool takesDrop(int window);

// Opens the first entry of a dropped text/uri-list as openFileByKind does (open_file.h): a movie
// the way of Load Movie, anything else the way of Load. An entry that names no local file
// (another scheme, another host, a broken escape) is refused with the message an unplayable file
// gets, and leaves the player as it is. A list without entries does nothing.
void openDroppedFiles(const std::string& uriList);

}  // namespace orlina
