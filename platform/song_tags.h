// What a song file's own tags say about it (title, artists, album, track number, cover art),
// for the desktop's media controls. The window title does not use this: it keeps reading the
// ID3v1 title through media/id3v1_tag.h.
//
// Contract: ask and take are both mandatory and are called from the main thread only; neither
// waits for the file. ask starts reading a song's tags, and keeping its cover art as a file,
// away from the main thread (a song's tags with a picture can be megabytes); take hands the
// answer over in a later pass of the loop. Reading never fails loudly: a file that cannot be
// opened, has no tags or has broken ones is answered with what could be read, possibly nothing.
//
// replayGain is optional (the default knows no gain) and, unlike ask, answers at once on the
// main thread: a song's gain has to be in place before its first sound, and it is a few short
// tag fields, not a picture.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orlina {

struct SongTags {
    // All texts are valid UTF-8: readers convert other character sets and replace bytes that
    // are not UTF-8 with U+FFFD. Empty means the tag has no such field.
    std::string title;
    std::vector<std::string> artists;
    std::string album;
    int trackNumber = 0;  // 0: none
    // The absolute path of a file holding the embedded picture's bytes as stored (JPEG, PNG,
    // ...); empty when the song has no picture or it could not be kept.
    std::string coverArtPath;

    bool operator==(const SongTags&) const = default;
};

// A song's ReplayGain values as its tags give them; each one missing when the tags hold none
// (or an unreadable one). Gains in dB relative to the ReplayGain reference level, peaks as
// linear amplitudes where 1 is full scale.
struct ReplayGainTags {
    std::optional<double> trackGain, albumGain;
    std::optional<double> trackPeak, albumPeak;

    bool empty() const { return !trackGain && !albumGain; }
    bool operator==(const ReplayGainTags&) const = default;
};

class TagReader {
public:
    virtual ~TagReader() = default;
    // Asks for the tags of the song at `path`. An ask replaces an earlier one not yet answered,
    // whose answer may then never come.
    virtual void ask(const std::string& path) = 0;
    // An answer that is ready, each one once: the path it was asked for and the song's tags.
    // False while nothing is ready. One ask may be answered more than once, each answer more
    // complete than the one before (the texts first, the cover art when it is kept): the last
    // one taken stands.
    virtual bool take(std::string& path, SongTags& tags) = 0;
    // The ReplayGain fields of the song at `path` (ID3v2 TXXX frames, APEv2 items, Vorbis
    // comments, ASF attributes), names in any letter case; read now, nothing when unreadable.
    virtual ReplayGainTags replayGain(const std::string& path) {
        (void)path;
        return {};
    }
};

}  // namespace orlina
