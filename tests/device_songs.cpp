/*
 * Makes a two-tone song in five formats with command-line tools, and turns a recording into a
 * string with one letter per block of time. A block's letter depends on its loudness and on the
 * strength of both tones in it, measured with the Goertzel algorithm on the left channel. The
 * songs are made at the first request and kept for the process.
 */
#include "tests/device_songs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/audio_fixtures.h"

namespace orlina::testing {

namespace {

DeviceSongs makeSongs() {
    for (const char* tool : {"sox", "lame", "oggenc", "ffmpeg"}) {
        if (!requireTool(tool)) return {};
    }
    const std::string dir = fixtureDir() + "/songs";
    const std::string base = dir + "/tone";
    DeviceSongs s{base + ".wav", base + ".mp3", base + ".aiff", base + ".ogg", base + ".wma"};
    const std::string tone = "sox -V1 -n -r 44100 -b 16 -c 2 ";
    const std::string commands[] = {
        "mkdir -p '" + dir + "'",
        tone + "'" + base + "-low.wav' synth 2 sine 440 vol 0.5",
        tone + "'" + base + "-high.wav' synth 2 sine 880 vol 0.5",
        "sox -V1 '" + base + "-low.wav' '" + base + "-high.wav' '" + s.wav + "'",
        "lame --quiet -b 192 '" + s.wav + "' '" + s.mp3 + "'",
        "sox -V1 '" + s.wav + "' '" + s.aiff + "'",
        "oggenc -Q -q 4 -o '" + s.ogg + "' '" + s.wav + "'",
        "ffmpeg -v error -y -i '" + s.wav + "' -c:a wmav2 -b:a 128k '" + s.wma + "'",
    };
    for (const auto& command : commands) {
        if (run(command) != 0) {
            ADD_FAILURE() << "could not make the song fixtures: " << command;
            return {};
        }
    }
    return s;
}

}  // namespace

const DeviceSongs& deviceSongs() {
    // A failure is kept too: later callers get the empty paths, and the tools are not run again.
    static const DeviceSongs songs = makeSongs();
    return songs;
}

double goertzel(const std::vector<int16_t>& stereo, size_t firstFrame, size_t frames, double hz) {
    const double w = 2 * M_PI * hz / 44100.0, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = firstFrame; i < firstFrame + frames && 2 * i < stereo.size(); ++i) {
        double s0 = stereo[2 * i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // A steady sine of amplitude A gives about A / 2, so the 0.5 tone gives about 0.25. Rounding
    // can push the sum just below zero, and max keeps the root from becoming NaN.
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / double(frames);
}

std::string toneBlocks(const std::vector<int16_t>& stereo) {
    // 44100 * 10 / 1000 is 441 frames; a shorter rest at the end of the recording gets no letter.
    const size_t frames = 44100 * BlockMs / 1000;
    std::string blocks;
    for (size_t first = 0; 2 * (first + frames) <= stereo.size(); first += frames) {
        double sum = 0;
        for (size_t i = first; i < first + frames; ++i) sum += double(stereo[2 * i]) * stereo[2 * i];
        const double level = std::sqrt(sum / double(frames));
        const double low = goertzel(stereo, first, frames, LowHz), high = goertzel(stereo, first, frames, HighHz);
        // The level is in 16-bit sample units, where a tone at half scale has an RMS near 11585.
        if (level < 300) {
            blocks += '.';
        } else if (low > 3 * high) {
            blocks += 'L';
        } else if (high > 3 * low) {
            blocks += 'H';
        } else {
            blocks += '?';
        }
    }
    return blocks;
}

}  // namespace orlina::testing
