/*
 * Makes audio files for the sound tests with the sox and flac command-line tools, and reads and
 * writes files as raw bytes. makeTone synthesises a WAV and encodes it, placing both in one
 * temporary folder that is created on first use and removed at normal program exit. A missing tool
 * or failed command is reported as a test failure and gives an empty Fixture. wavSamples extracts
 * the sample bytes from a WAV.
 */
#include "tests/sound/audio_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace orlina::testing {

namespace {
struct FixtureFolder {
    std::string path;
    FixtureFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orlina-sound-XXXXXX";
        // If the folder cannot be made, path stays empty; makeTone then gives up and the
        // destructor removes nothing.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~FixtureFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};
}  // namespace

const std::string& fixtureDir() {
    static FixtureFolder folder;
    return folder.path;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal, or one that could not be started, gives -1, which no exit
    // status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool requireTool(const std::string& tool) {
    if (run("command -v " + tool + " >/dev/null 2>&1") == 0) return true;
    ADD_FAILURE() << "the test needs the command-line tool '" << tool << "', which is not installed";
    return false;
}

Fixture makeTone(const ToneSpec& spec) {
    if (!requireTool("sox") || !requireTool("flac") || fixtureDir().empty()) return {};
    const bool ogg = spec.flacArgs.find("--ogg") != std::string::npos;
    Fixture f{fixtureDir() + "/" + spec.name + ".wav", fixtureDir() + "/" + spec.name + (ogg ? ".oga" : ".flac")};
    const std::string sox = "sox -V1 -n -r " + std::to_string(spec.rate) + " -b " + std::to_string(spec.bits) +
                            " -c " + std::to_string(spec.channels) + " '" + f.wav + "' synth " +
                            std::to_string(spec.seconds) + " " + spec.synth + " vol 0.5";
    const std::string flac = "flac -s -f " + spec.flacArgs + " -o '" + f.flac + "' '" + f.wav + "'";
    if (run(sox) != 0 || run(flac) != 0) {
        ADD_FAILURE() << "could not make the fixture " << spec.name << " with: " << sox << " && " << flac;
        return {};
    }
    return f;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> wavSamples(const std::string& path) {
    const std::vector<uint8_t> wav = readBytes(path);
    auto le32 = [&](size_t at) { return uint32_t(wav[at]) | uint32_t(wav[at + 1]) << 8 | uint32_t(wav[at + 2]) << 16 | uint32_t(wav[at + 3]) << 24; };
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0) return {};
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = le32(at + 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            // A size field larger than the rest of the file is cut to the bytes present.
            const size_t end = std::min(wav.size(), at + 8 + size_t(size));
            return {wav.begin() + long(at + 8), wav.begin() + long(end)};
        }
        // Chunks are padded to an even length and the size leaves the pad out: a chunk of 5 bytes
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace orlina::testing
