#include "app/media_control_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/controls.h"
#include "core/paths.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"

namespace orlina {

namespace {

constexpr int64_t Micros = 1000000;

std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return workingFolder() + path;
}

// The sound facility counts a FLAC sound in frames; only its rate turns them into time. 0
// without a sound, which leaves it without a length to seek in.
int64_t flacSampleRate() { return std::max<int64_t>(soundFacility().sampleRate(SoundNumber), 0); }

int64_t movieRate() { return std::max<int64_t>(state().movieInfo, 1); }

std::string fileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A song's name when its tags give none: the file name without its ending.
std::string fileStem(const std::string& path) {
    std::string name = fileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The tags of the song playing. They are asked for once per file and read away from the main
// thread; until the answer comes, a later pass, the song is described without them.
const SongTags& songTags(const std::string& path) {
    static std::string askedPath;
    static SongTags tags;
    TagReader* reader = tagReader();
    if (!reader) {
        tags = {};
        askedPath.clear();
        return tags;
    }
    if (path != askedPath) {
        askedPath = path;
        tags = {};
        reader->ask(path);
    }
    std::string answered;
    SongTags answer;
    while (reader->take(answered, answer))
        if (answered == askedPath) tags = std::move(answer);
    return tags;
}

// Title, artists, album, track number and cover art from the song's tags; without a title tag,
// the ID3v1 title the window shows, else the file name without its ending.
void describeSong(MediaControlSnapshot& snap, const std::string& windowTagTitle) {
    const SongTags& tags = songTags(snap.path);
    snap.title = !tags.title.empty() ? tags.title : !windowTagTitle.empty() ? windowTagTitle : fileStem(snap.path);
    snap.artists = tags.artists;
    snap.album = tags.album;
    snap.trackNumber = tags.trackNumber;
    snap.artPath = tags.coverArtPath;
}

// A track is named after its file, so that the same file is the same track whenever it plays.
std::string trackIdFor(const std::string& key) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::hash<std::string>{}(key)));
    return std::string("/org/mpris/MediaPlayer2/orlina/track/t") + hex;
}

PlaybackStatus musicStatus() {
    if (state().stopped == 1) return PlaybackStatus::Stopped;
    ChannelMode mode = channel::queryMode(ChannelNumber);
    if (mode == ModePlaying) return PlaybackStatus::Playing;
    if (mode == ModePaused) return PlaybackStatus::Paused;
    return PlaybackStatus::Stopped;
}

PlaybackStatus flacStatus() {
    const PlayerState& s = state();
    if (s.stopped == 1 || !soundFacility().exists(SoundNumber)) return PlaybackStatus::Stopped;
    if (s.paused == 1) return PlaybackStatus::Paused;
    int64_t length = soundFacility().length(SoundNumber);
    // A sound that has played out sits at its end.
    if (length > 0 && soundFacility().position(SoundNumber, SoundUnit::Frames) >= length)
        return PlaybackStatus::Stopped;
    return PlaybackStatus::Playing;
}

PlaybackStatus movieStatus() {
    if (!movieFacility().exists(MovieNumber)) return PlaybackStatus::Stopped;
    int64_t status = movieFacility().status(MovieNumber);
    if (status == -1) return PlaybackStatus::Paused;
    return status > 0 ? PlaybackStatus::Playing : PlaybackStatus::Stopped;
}

int64_t moviePositionUs() {
    // A paused movie does not tell its frame: it stays where it was last seen.
    static int64_t lastSeen = 0;
    int64_t status = movieFacility().exists(MovieNumber) ? movieFacility().status(MovieNumber) : 0;
    if (status != -1) lastSeen = std::max<int64_t>(status, 0) * Micros / movieRate();
    return lastSeen;
}

LoopStatus loopFromBoxes() {
    if (toolkit().state(RepeatCheck) == 1) return LoopStatus::Track;
    if (toolkit().state(AutoNextCheck) == 1) return LoopStatus::Playlist;
    return LoopStatus::Off;
}

}  // namespace

PlayingBackEnd playingBackEnd() {
    const PlayerState& s = state();
    if (s.flacActive == 1) return PlayingBackEnd::Flac;
    if (s.musicActive != 0) return PlayingBackEnd::Music;
    if (s.movieActive != 0) return PlayingBackEnd::Movie;
    return PlayingBackEnd::Nothing;
}

PlaybackStatus playbackStatus() {
    switch (playingBackEnd()) {
        case PlayingBackEnd::Music: return musicStatus();
        case PlayingBackEnd::Flac: return flacStatus();
        case PlayingBackEnd::Movie: return movieStatus();
        default: return PlaybackStatus::Stopped;
    }
}

MediaControlSnapshot mediaControlSnapshot() {
    const PlayerState& s = state();
    MediaControlSnapshot snap;
    snap.loop = loopFromBoxes();
    snap.shuffle = s.shuffleEnabled == 1;
    snap.volume = std::clamp<int64_t>(toolkit().state(SongVolumeSlider), 0, 100) / 100.0;
    const PlayingBackEnd backEnd = playingBackEnd();
    snap.status = playbackStatus();
    switch (backEnd) {
        case PlayingBackEnd::Music:
            snap.path = absolutePath(s.currentFile);
            describeSong(snap, s.tagTitle);
            snap.lengthUs = std::llround(std::max(s.songLength, 0.0) * 1000.0);
            snap.positionUs = s.stopped == 1 ? 0 : std::max<int64_t>(s.currentPosition, 0) * 1000;
            snap.canGoNext = snap.canGoPrevious = true;
            break;
        case PlayingBackEnd::Flac:
            snap.path = absolutePath(s.currentFile);
            describeSong(snap, "");
            if (const int64_t rate = flacSampleRate(); rate > 0)
                snap.lengthUs = std::max<int64_t>(soundFacility().length(SoundNumber), 0) * Micros / rate;
            snap.positionUs = std::max<int64_t>(soundFacility().position(SoundNumber, SoundUnit::Milliseconds), 0) * 1000;
            break;
        case PlayingBackEnd::Movie:
            snap.path = absolutePath(s.movieFile.empty() ? s.commandLineFile : s.movieFile);
            // Movies carry no tags we read: the file name without its ending, as for an untagged song.
            snap.title = fileStem(snap.path);
            snap.lengthUs = std::max<int64_t>(s.movieLength, 0) * Micros / movieRate();
            snap.positionUs = moviePositionUs();
            break;
        case PlayingBackEnd::Nothing:
            return snap;
    }
    snap.trackId = trackIdFor(std::to_string(static_cast<int>(backEnd)) + snap.path);
    snap.canPlay = snap.canPause = true;
    snap.canSeek = snap.lengthUs > 0;
    return snap;
}

int64_t sliderPositionFromMicros(int64_t micros) {
    switch (playingBackEnd()) {
        case PlayingBackEnd::Music: return micros / 1000;
        case PlayingBackEnd::Flac: return micros * flacSampleRate() / Micros;
        case PlayingBackEnd::Movie: return micros * movieRate() / Micros;
        default: return 0;
    }
}

}  // namespace orlina
