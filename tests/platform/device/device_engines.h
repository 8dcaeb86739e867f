// The song devices the device table runs over. Each row makes a fresh device; every row must
// answer every command the same way, so a test never asks which row it runs on.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/media_device.h"

namespace orlina::testing {

struct Engine {
    const char* name;  // also the last part of each test's name: letters, digits and '_' only
    std::function<std::unique_ptr<MediaDevice>()> make;
    // Cases of the format table this engine is known to answer wrongly every time, as
    // "Test/format" (e.g. "IsHeardFromTheStartAndAfterASeek/wave-adpcm"), each with what it does
    // instead. Such a case still runs its checks: it passes only while they fail, and prints
    // their failures.
    std::map<std::string, std::string> knownFaults = {};
    // The formats whose seeks, sections and ends are timed to the block at the sink.
    std::vector<std::string> timedFormats = {};
};

const std::vector<Engine>& deviceEngines();

// gtest prints a failing test's parameter: the engine's name, not its bytes.
inline void PrintTo(const Engine& engine, std::ostream* out) { *out << engine.name; }

}  // namespace orlina::testing
