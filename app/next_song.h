// Auto-next's next song, made ready on the media device (or, in FLAC mode, queued on the sound)
// while the current one still plays, so that it follows without a gap.
#pragma once

namespace orlina {

// A step of every main-loop pass, before the auto-next step: prepares the song auto-next would
// open while that is all the end of the song can lead to (Auto-next checked, no fade, no
// cross-fade, no A-B section, no shuffle), and drops it as soon as anything else may happen. In
// FLAC mode it also takes over the next file once it sounds.
void nextSongStep();

}  // namespace orlina
