// The fixed texts the player shows in more than one place: its name and its window titles.
#pragma once

namespace orlina {

// The name alone: the main window's first title and the name on the desktop's media controls.
constexpr const char* ProductName = "Korvane Orlina Player";
// The main window's title when no song title can be shown.
constexpr const char* PlainTitle = "Korvane Orlina Player V0.805";
// The title after the load dialog opened a song whose tag has no title.
constexpr const char* NoTagTitle = "Korvane Orlina Player V0.805 No MP3Tag available";
// The main window's title while a movie plays.
constexpr const char* MovieModeTitle = "Korvane Orlina Player V0.805 - Movie Modus - Still Experimental";
// Put before a song's tag title in the main window's title.
constexpr const char* PlayingTitlePrefix = "Playing: ";

}  // namespace orlina
