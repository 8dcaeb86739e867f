// The small image beside the file line that names the playing song's format.
#pragma once

namespace orlina {

// Shows VBR for a Xing MP3, CBR for another song, FLAC for a FLAC sound.
void updateFormatBadge();

}  // namespace orlina
