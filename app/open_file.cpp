/*
 * Hands a path to the movie or music loader, chosen by hasMovieEnding.
 */
#include "app/open_file.h"

#include "app/load_dialog.h"
#include "playback/movie_mode.h"

namespace orlina {

void openFileByKind(const std::string& path) {
    if (path.empty()) return;
    if (hasMovieEnding(path)) {
        // The success result is dropped, so callers aren't told of a failed load.
        loadMovieFile(path);
    } else {
        loadMusicFile(path);
    }
}

}  // namespace orlina
