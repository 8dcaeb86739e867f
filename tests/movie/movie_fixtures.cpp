/*
 * Makes the movie files for the tests by running ffmpeg, and decodes frames from them for
 * comparison. The files live in one temporary folder, which is created on first use and removed
 * when the program ends. Finished clips are remembered by extension, so later requests get the
 * same path without another encoding run. Reference frames are read as raw RGB through a pipe.
 */
#include "tests/movie/movie_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace orlina::testing {

// Uncompressed sound in AVI and ASF: the encoders of MP3 and WMA delay the sound, and ffmpeg then
// shifts or stretches the video in the container, so those files hold 126 or 127 frame times.
// The program stream's video starts a little after its sound.
const ClipKind AviClip{"avi", "-c:v mpeg4 -q:v 3 -c:a pcm_s16le"};
const ClipKind MpegClip{"mpg", "-c:v mpeg2video -q:v 3 -c:a mp2 -f mpeg"};
const ClipKind WmvClip{"wmv", "-c:v wmv2 -q:v 3 -c:a pcm_s16le"};

namespace {

// Removed with everything in it when the test program ends.
struct Folder {
    std::string path;
    // mkdtemp writes the final name over the X characters, so it needs a buffer it may change. If
    // it fails, the path stays empty, which makeClip checks.
    Folder() {
        std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                              "/orlina-movies-XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

const std::string& folder() {
    static Folder dir;
    return dir.path;
}

}  // namespace

// The extension is both the key and the file name, so two kinds must not share one. A failed
// attempt is not stored, and the next call tries again.
std::string makeClip(const ClipKind& kind) {
    static std::map<std::string, std::string> made;
    auto it = made.find(kind.extension);
    if (it != made.end()) return it->second;
    std::string path = folder() + "/clip." + kind.extension;
    std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=5 "
                      "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=5 " +
                      std::string(kind.ffmpegArgs) + " '" + path + "'";
    // The folder is tested first, so that ffmpeg does not run with a path directly under the root.
    if (folder().empty() || std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "ffmpeg: could not make the " << kind.extension << " fixture (" << cmd << ")";
        return {};
    }
    return made[kind.extension] = path;
}

std::string makeBrokenClip() {
    std::string path = folder() + "/broken.avi";
    std::ofstream out(path, std::ios::binary);
    const char head[] = "RIFF\x10\0\0\0AVI LIST";
    // Subtracting 1 drops the literal's closing zero but keeps the three zeros inside it, so 16
    // bytes are written.
    out.write(head, sizeof head - 1);
    // A fixed pattern (0, 239, 222 and so on) gives the same file in each run.
    for (int i = 0; i < 4096; ++i) out.put(char((i * 7919) & 0xff));
    return path;
}

std::vector<Picture> referenceFrames(const std::string& path, int first, int count) {
    std::vector<Picture> frames;
    // Both ends of "between" count: first 10 and count 3 select frames 10 to 12. The commas are
    // escaped because a bare one would start a new filter, and -vsync 0 keeps ffmpeg from
    // repeating or dropping frames to even out the timing.
    std::string cmd = "ffmpeg -nostdin -v error -i '" + path + "' -vf 'select=between(n\\," + std::to_string(first) +
                      "\\," + std::to_string(first + count - 1) + ")' -vsync 0 -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return frames;
    for (int i = 0; i < count; ++i) {
        Picture p;
        p.width = 640;
        p.height = 360;
        p.rgb.resize(size_t(p.width) * p.height * 3);
        // One frame is 640 * 360 * 3 = 691200 bytes. A shorter read means that the stream has
        // ended, and the partial picture is thrown away.
        if (fread(p.rgb.data(), 1, p.rgb.size(), pipe) != p.rgb.size()) break;
        frames.push_back(std::move(p));
    }
    pclose(pipe);
    if (int(frames.size()) != count)
        ADD_FAILURE() << "ffmpeg: decoded " << frames.size() << " of frames " << first << ".." << first + count - 1
                      << " of " << path;
    return frames;
}

}  // namespace orlina::testing
