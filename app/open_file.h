// Opening a file whose path came from outside the dialogs (a drop, the desktop's media controls)
// the way the dialog for its kind would have opened it.
#pragma once

#include <string>

namespace orlina {

// A movie file (by the endings the Load Movie dialog offers) goes the way of a movie chosen with
// Load Movie; anything else, FLAC files, folders and unplayable files included, the way of a
// file chosen with Load. The empty path does nothing.
void openFileByKind(const std::string& path);

}  // namespace orlina
