// The one record of the player's state, alive for the whole process and written by the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/limits.h"

namespace orlina {

// A 64-bit value that the A-B worker thread reads while the main thread writes it.
// Copyable so that the whole record can be reset in one assignment.
class SharedInt64 {
public:
    SharedInt64(int64_t v = 0) : value_(v) {}
    SharedInt64(const SharedInt64& other) : value_(other.load()) {}
    SharedInt64& operator=(const SharedInt64& other) { store(other.load()); return *this; }
    SharedInt64& operator=(int64_t v) { store(v); return *this; }
    operator int64_t() const { return load(); }
    int64_t load() const { return value_.load(std::memory_order_relaxed); }
    void store(int64_t v) { value_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<int64_t> value_;
};

// The result of the media channel's mode query.
enum ChannelMode : int64_t { ModeNone = 0, ModeStopped = 1, ModePlaying = 2, ModePaused = 3 };

struct PlayerState {
    // Pass and program control.
    int32_t eventCode = 0;
    bool quitRequested = false;
    int64_t activateMessage = 0;
    bool instanceMutex = false;

    // Mode flags.
    bool musicActive = false;
    bool flacActive = false;
    bool movieActive = false;
    bool loadFailed = false;
    bool controlsEnabled = false;
    bool movieNoticeShown = false;
    bool stopped = false;
    bool paused = false;
    bool muted = false;
    int64_t channelMode = ModeNone;

    // Song data.
    std::string currentFile;
    std::string commandLineFile;
    std::string extension;
    std::string tagTitle;
    bool isVbr = false;
    int64_t vbrSeconds = 0;
    int64_t channelLength = 0;
    double songLength = 0.0;

    // Positions and playback settings.
    int64_t currentPosition = 0;
    SharedInt64 repeatA = 0;
    SharedInt64 repeatB = 0;
    int64_t stepSeconds = 1;
    int64_t speed = 0;
    int64_t songVolume = 0;
    int64_t autoNext = 0;
    bool fadeInEnabled = false;
    bool fadeInActive = false;
    int64_t fadeLevel = 0;
    int64_t systemVolume = 0;
    int64_t lastSystemVolume = 0;
    int64_t mixerReading = 0;
    bool centerEnabled = false;
    bool shuffleEnabled = false;

    // Movie data.
    std::string movieFile;
    int64_t movieLength = 0;
    int64_t movieInfo = 0;
    int64_t movieSeekFrame = 0;
    int64_t movieVolume = 0;

    // Window.
    int64_t windowX = 0;
    int64_t windowY = 0;
    int64_t savedX = 0;
    int64_t savedY = 0;
    bool advancedMode = false;
    bool onTop = false;
    int64_t desktopIndex = 0;
    int64_t placementCount = 0;

    // Playlist: slots 1..playlistCount hold bare file names; slot 0 is never used.
    std::vector<std::string> entries = std::vector<std::string>(PlaylistSlots);
    int64_t playlistCount = 0;
    int64_t currentIndex = 1;
    int64_t selectedIndex = 0;
    int64_t lastRandom = 0;
    std::string listedFolder;
    std::string lastFolder;

    // Settings location.
    std::string programFilesFolder;
    std::string settingsFolder;

    // Fade-out and cross-fade (the two idle check boxes of the Special frame).
    bool fadeOutEnabled = false;
    bool crossFadeEnabled = false;
    bool fadeOutActive = false;   // true while the song on channel 1 is in its last seconds, fading
    int64_t fadeOutCap = 100;     // the highest level that fade-out starts from (a fade-in it took over)
    int64_t fadeOutLevel = 0;     // the level the fades last sent to channel 1
    bool crossFadeActive = false;  // true while the song before still fades out on channel 2
    int64_t crossFadeLength = 0;  // ms that the two songs overlap
    int64_t crossFadeEnd = 0;     // length in ms of the song on channel 2
    int64_t crossFadeCap = 100;   // the level the song on channel 2 had when it moved there
    int64_t crossFadeLevel = 0;   // the level last sent to channel 2
    // 1 while channels 1 and 2 name each other's alias: a cross-fade hands the alias of the song
    // that fades in to channel 1. The A-B worker reads it through the channel.
    SharedInt64 channelsSwapped = 0;
};

// The single instance of the record.
PlayerState& state();

// Back to the start values: used by tests that run the player's logic more than once.
void resetPlayerState();

}  // namespace orlina
