// The desktop's media controls (MPRIS on the session bus): what other programs ask of the
// player, queued until the main loop takes it, and what the player tells them about itself.
// Every call comes from the main thread; nothing here waits. poll, publish and seeked are
// mandatory; holdActions and releaseActions are optional (a bus that is served only from poll
// cannot answer while the loop is held anyway).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orlina {

enum class PlaybackStatus { Stopped, Paused, Playing };
// Off is the MPRIS "None" (a name X11 headers take for a macro).
enum class LoopStatus { Off, Track, Playlist };

struct MediaControlRequest {
    enum class Kind {
        Quit,
        Next, Previous, Play, Pause, PlayPause, Stop,
        Seek,          // micros: offset from the current position
        SetPosition,   // micros: position within the track named by trackId
        OpenUri,       // path: the file a file:// URI named, already decoded
        SetVolume,     // volume: 0..1, as the caller sent it
        SetShuffle,    // shuffle
        SetLoopStatus  // loop
    };
    Kind kind = Kind::Play;
    int64_t micros = 0;
    std::string trackId{};
    std::string path{};
    double volume = 0.0;
    bool shuffle = false;
    LoopStatus loop = LoopStatus::Off;
};

// The player as the bus shows it. Texts are the player's bytes: the bus makes them valid UTF-8.
struct MediaControlSnapshot {
    PlaybackStatus status = PlaybackStatus::Stopped;
    LoopStatus loop = LoopStatus::Off;
    bool shuffle = false;
    double volume = 0.0;      // 0..1
    int64_t positionUs = 0;
    // The current track; an empty id means there is none.
    std::string trackId;      // an object path
    int64_t lengthUs = 0;
    std::string title;
    std::vector<std::string> artists;
    std::string album;
    int trackNumber = 0;      // 0: not known
    std::string path;         // absolute
    std::string artPath;      // absolute; empty when the track has no cover art
    bool canGoNext = false, canGoPrevious = false, canPlay = false, canPause = false, canSeek = false;

    bool operator==(const MediaControlSnapshot&) const = default;
};

class MediaControlBus {
public:
    virtual ~MediaControlBus() = default;
    // Handles whatever has arrived without waiting, then hands out the oldest queued request;
    // false when none is left.
    virtual bool poll(MediaControlRequest& request) = 0;
    // The current values; listeners hear about those that changed since the last call.
    virtual void publish(const MediaControlSnapshot& snapshot) = 0;
    // The position jumped to positionUs (a seek, not the course of playing).
    virtual void seeked(int64_t positionUs) = 0;
    // The main loop is held by a wait for the user (`what`: "the About box", "a file dialog",
    // ...): until releaseActions, the values last published are still answered, and actions are
    // refused at once with an error that names the wait.
    virtual void holdActions(const std::string& what) { (void)what; }
    virtual void releaseActions() {}
};

}  // namespace orlina
