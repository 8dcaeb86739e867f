// Files dropped onto the main window from a file manager: the first one is opened as the Load
// or the Load Movie dialog opens the file chosen in it.
#pragma once

#include <string>

namespace orlina {

// Whether a window takes a drop now: only the main window does, and not while a wait for the
// user (the About box, a file dialog, a message box) holds the main loop.
bool takesDrop(int window);

// Opens the first entry of a dropped text/uri-list. A movie file (by the endings the Load Movie
// dialog offers) goes the way of a movie chosen with Load Movie; anything else, FLAC files,
// folders and unplayable files included, the way of a file chosen with Load. An entry that names
// no local file (another scheme, another host, a broken escape) is refused with the message an
// unplayable file gets, and leaves the player as it is. A list without entries does nothing.
void openDroppedFiles(const std::string& uriList);

}  // namespace orlina
