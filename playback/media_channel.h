// The song channel: each operation sends one command text to the media device under alias MP3_n.
#pragma once

#include <cstdint>
#include <string>

#include "core/player_state.h"

namespace orlina {

// Named after the commands they send; kept in their own namespace so that they never hide the
// system's open and close.
namespace channel {

int64_t open(int64_t n, const std::string& path);  // 1 when the device accepted the file
int64_t close(int64_t n);
int64_t play(int64_t n);
int64_t playFromStart(int64_t n);
int64_t playSection(int64_t n, int64_t from, int64_t to);
int64_t pause(int64_t n);
int64_t stop(int64_t n);
int64_t seek(int64_t n, int64_t position);
int64_t setVolume(int64_t n, int64_t volume);
int64_t setSpeed(int64_t n, int64_t speed);
int64_t setGain(int64_t n, int64_t hundredthsDb);  // the song's ReplayGain; 0 for none
ChannelMode queryMode(int64_t n);     // also stored in channelMode
int64_t queryLength(int64_t n);       // ms, also stored in channelLength
int64_t queryPosition(int64_t n);     // ms, also stored in currentPosition

// The file auto-next will open on the channel once its song has played out, made ready ahead
// by a device that can (no command is sent); true when the device took it.
bool prepareNext(int64_t n, const std::string& path);
void dropNext(int64_t n);
// How many opens the channels have sent: a song prepared for belongs to one of them.
int64_t opensSent();

// Reads a number reply: blanks and tabs, an optional sign, digits up to the first non-digit.
int64_t parseNumberReply(const char* reply);

}  // namespace channel
}  // namespace orlina
