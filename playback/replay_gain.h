// ReplayGain: which of a song's gains plays, and handing it to the song's channel or the FLAC
// sound. The gain is a stage of its own below the song volume, the fades and the cross-fade,
// which keep acting on top of it as before.
#pragma once

#include <string>

#include "core/player_options.h"
#include "platform/song_tags.h"

namespace orlina {

// The gain to play in hundredths of a dB, 0 for none. Album mode takes the album gain, track
// mode the track gain, Auto the album gain in order and the track gain with shuffle; each falls
// back to the other gain when its own is missing. With clipping prevention the gain is lowered
// until the matching peak (or the other one, when that is all there is) times the gain is at
// most full scale. Off, or a song without gains, gives 0.
int chooseReplayGain(const ReplayGainTags& gains, ReplayGainMode mode, bool shuffle, bool preventClipping);

// A song's gains: its tags through the tag reader, and only when they hold no gain, the LAME
// header of an MP3. Read at once: the gain must be in place before the song's first sound.
ReplayGainTags songReplayGain(const std::string& path);

// The gain of the song at `path` under the options and the shuffle now (its tags are read only
// while ReplayGain is on), and the gain of the song given one last.
int songGain(const std::string& path);
int currentSongGain();

// Gives the song just opened on the channel, or loaded as the FLAC sound, its gain, and keeps
// its gains for replayGainStep.
void applySongGain(const std::string& path);
void applyFlacGain(const std::string& path);
// The FLAC sound has played on into the file at `path`, which takes its own gain now; until
// then (about a pass of the loop) it sounded at the gain of the file before.
void followFlacGain(const std::string& path);

// A pass of the main loop: when the ReplayGain options or the shuffle changed, the song playing
// takes its new gain at once (from its gains read at its start).
void replayGainStep();

}  // namespace orlina
