#include "playback/replay_gain.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/player_state.h"
#include "media/lame_gain.h"
#include "platform/platform.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"

namespace orlina {

namespace {

// The song whose gain was last given, so that an option changed mid-song reaches it. Its gains
// are read only once ReplayGain is on: a player without it reads no more of a song than before.
struct Current {
    std::string path;
    std::optional<ReplayGainTags> gains;
    bool flac = false;
    uint64_t revision = 0;
    bool shuffle = false;
    bool given = false;
};

Current& current() {
    static Current c;
    return c;
}

int gainNow(Current& c) {
    const PlayerOptions& o = options();
    if (o.replayGain == ReplayGainMode::Off) return 0;
    if (!c.gains) c.gains = songReplayGain(c.path);
    return chooseReplayGain(*c.gains, o.replayGain, state().shuffleEnabled, o.preventClipping);
}

// A song just opened, or a sound just loaded, starts without a gain: none is sent then, so a
// player without ReplayGain sends exactly the commands it always sent.
void give(Current& c, bool fresh) {
    const int gain = gainNow(c);
    if (fresh && gain == 0) return;
    if (c.flac) soundFacility().setGain(SoundNumber, gain);
    else channel::setGain(ChannelNumber, gain);
}

// Kept absolute: the gains may be read later, when the option is turned on, from wherever the
// player then stands.
std::string absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    return error ? path : whole.string();
}

void remember(const std::string& path, bool flac, bool fresh) {
    Current& c = current();
    c.path = absolute(path);
    c.gains.reset();
    c.flac = flac;
    c.revision = options().revision;
    c.shuffle = state().shuffleEnabled;
    c.given = true;
    give(c, fresh);
}

}  // namespace

int chooseReplayGain(const ReplayGainTags& gains, ReplayGainMode mode, bool shuffle, bool preventClipping) {
    if (mode == ReplayGainMode::Off || gains.empty()) return 0;
    const bool wantAlbum = mode == ReplayGainMode::Album || (mode == ReplayGainMode::Auto && !shuffle);
    const bool album = wantAlbum ? gains.albumGain.has_value() : !gains.trackGain.has_value();
    double db = album ? *gains.albumGain : *gains.trackGain;
    if (preventClipping) {
        const auto& own = album ? gains.albumPeak : gains.trackPeak;
        const auto& peak = own ? own : (album ? gains.trackPeak : gains.albumPeak);
        // Rounded down, so that the rounding never lifts the peak past full scale.
        if (peak && *peak > 0) db = std::min(db, std::floor(-2000.0 * std::log10(*peak)) / 100.0);
    }
    return int(std::lround(db * 100.0));
}

ReplayGainTags songReplayGain(const std::string& path) {
    ReplayGainTags gains;
    if (TagReader* reader = tagReader()) gains = reader->replayGain(path);
    return gains.empty() ? readLameGain(path) : gains;
}

int songGain(const std::string& path) {
    Current song;
    song.path = absolute(path);
    return gainNow(song);
}

int currentSongGain() {
    Current& c = current();
    return c.given ? gainNow(c) : 0;
}

void applySongGain(const std::string& path) { remember(path, false, true); }

void applyFlacGain(const std::string& path) { remember(path, true, true); }

void followFlacGain(const std::string& path) { remember(path, true, false); }

void replayGainStep() {
    Current& c = current();
    if (!c.given) return;
    const uint64_t revision = options().revision;
    const bool shuffle = state().shuffleEnabled;
    if (revision == c.revision && shuffle == c.shuffle) return;
    c.revision = revision;
    c.shuffle = shuffle;
    give(c, false);
}

}  // namespace orlina
