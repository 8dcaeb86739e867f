// The player's own options, chosen in the main window's right-click menu and kept in the text
// file `options` beside the settings file. They come beside the settings record, which they never
// touch; every option starts off (or at the system's default output), so a player whose options
// nobody chose behaves as one without them.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

// Album: the album gain while the folder plays in order; Auto: album gain in order, track gain
// with shuffle on. Each mode falls back to the other gain when its own is missing.
enum class ReplayGainMode { Off, Track, Album, Auto };

struct PlayerOptions {
    ReplayGainMode replayGain = ReplayGainMode::Off;
    bool preventClipping = true;  // the gain is limited by the peak (only while ReplayGain is on)
    std::string outputSink;       // the sound server's sink name; empty: the system default
    bool resumeLastSong = false;
    bool notifyOnSongChange = false;
    // Counts every change of the values above, so that a duty applying one of them can tell
    // that it changed since it last looked.
    uint64_t revision = 0;
};

// The one record of the options, main thread only.
PlayerOptions& options();

}  // namespace orlina
