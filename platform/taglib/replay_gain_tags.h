// A song's ReplayGain fields read through TagLib: ID3v2 TXXX frames and APEv2 items of MP3
// files (ID3v2 first), Vorbis comments of Ogg Vorbis, Opus, FLAC and Ogg FLAC, APEv2 of APE and
// WavPack, ASF attributes of WMA. Field names match in any letter case; a gain reads as "-6.5
// dB", "+3.20 dB" or a bare number, a peak as a number, and anything else (or a value no real
// song holds) counts as missing.
#pragma once

#include <optional>
#include <string>

#include "platform/song_tags.h"

namespace orlina {

// Never throws: a file that cannot be read gives nothing.
ReplayGainTags readReplayGainTags(const std::string& path);

// One field's text as a gain in dB or a peak, or nothing when it is not one.
std::optional<double> parseReplayGainValue(const std::string& text, bool peak);

}  // namespace orlina
