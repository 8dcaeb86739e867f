// Resuming the last song: kept in the options file at exit, opened paused at its place at the
// next start that names no file, while the option is on.
#pragma once

namespace orlina {

// At start-up, before the window is built, when no file came on the command line: opens the
// kept song on the song channel at its place without playing it, and makes it the current
// song. False when there is none to open (the option is off, none is kept, or the kept song is
// gone: then it is forgotten, without a word).
bool openResumedSong();
// Once the window shows the song: the displays of a paused song at its place.
void showResumedSong();
// At exit, while the song is still open: keeps the current song and its place, when the option
// is on and a song is loaded.
void keepSongForResume();

}  // namespace orlina
