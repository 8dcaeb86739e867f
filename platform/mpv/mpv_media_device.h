// The song device on libmpv: one libmpv player per open alias (platform/device/song_alias_device.h
// says what each command does). It plays every song file libmpv takes; the player sends it only
// what the song engine of its own does not decode (WMA, compressed WAVE, AAC, ...).
//
// A prepared next file is queued on the alias's own player, so that its sound follows the song's
// on the same audio output without a gap.
#pragma once

#include "platform/device/song_alias_device.h"
#include "platform/mpv/mpv_song.h"

namespace orlina {

class MpvMediaDevice : public SongAliasDevice<device::MpvSong> {};

}  // namespace orlina
