// Song fixtures made by the tests with sox and flac, and the bytes of their WAV sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orlina::testing {

// A private folder for this test process's fixtures, removed at exit.
const std::string& fixtureDir();

// Fails the running test (and returns false) when a command-line tool the fixtures need is missing.
bool requireTool(const std::string& tool);

// Runs a shell command; returns its exit status.
int run(const std::string& command);

struct ToneSpec {
    std::string name;
    unsigned rate = 44100;
    unsigned bits = 16;
    unsigned channels = 2;
    double seconds = 1.0;
    std::string synth = "sine 440";  // sox synth arguments after the length; played at half of full scale
    std::string flacArgs;            // extra arguments for the flac encoder
};

struct Fixture {
    std::string wav;
    std::string flac;
};

// sox makes `name`.wav, flac encodes it to `name`.flac (or .oga with --ogg). Empty paths on failure.
Fixture makeTone(const ToneSpec& spec);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The sample bytes of a WAV file's data chunk.
std::vector<uint8_t> wavSamples(const std::string& path);

}  // namespace orlina::testing
