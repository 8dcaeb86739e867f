// Movie files made by ffmpeg for the tests: 640 x 360 at 25 frames a second, 5 s (125 frames),
// the test pattern with its moving parts and frame counter, and a 440 Hz tone.
#pragma once

#include <string>
#include <vector>

#include "tests/movie/x11_window.h"

namespace orlina::testing {

struct ClipKind {
    const char* extension;   // "avi", "mpg", "wmv"
    const char* ffmpegArgs;  // codecs and container
};

extern const ClipKind AviClip, MpegClip, WmvClip;

// Made once per run in a private folder; fails the test naming ffmpeg when it cannot be made.
std::string makeClip(const ClipKind& kind);
// A file that only pretends to be a movie.
std::string makeBrokenClip();
// Frames first .. first + count - 1 as ffmpeg decodes them, to compare with what the window shows.
std::vector<Picture> referenceFrames(const std::string& path, int first, int count);

}  // namespace orlina::testing
