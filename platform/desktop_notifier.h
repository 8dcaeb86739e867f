// The desktop's notification about the song that has started to play.
//
// Contract: notify is the one call and is mandatory. It comes from the main thread only and
// never waits: the notification is shown later, on the backend's own time. Each one takes the
// place of the player's previous notification instead of stacking beside it. A desktop that
// shows no notifications is no fault: nothing is said about it, and a notification that could
// not be shown is dropped, never sent again (the next song's notification is tried afresh).
#pragma once

#include <string>
#include <vector>

namespace orlina {

// Texts are the player's bytes: the backend makes them valid UTF-8.
struct SongNotice {
    std::string title;                 // never empty: the file name when the tags give no title
    std::vector<std::string> artists;  // possibly none
    std::string artPath;               // absolute; empty when the song has no cover art

    bool operator==(const SongNotice&) const = default;
};

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const SongNotice& notice) = 0;
};

}  // namespace orlina
