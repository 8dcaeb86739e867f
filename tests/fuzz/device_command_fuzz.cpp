// Throws any bytes at the song device's command reader. Besides not crashing, every text it
// accepts must mean the same once written back the way the channel writes it: a path can
// never leak into the alias or the other way round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device/device_command.h"

using namespace orlina::device;

namespace {

std::string written(const Command& c) {
    auto n = [](int64_t v) { return std::to_string(v); };
    switch (c.verb) {
        case Verb::Open: return "OPEN \"" + c.path + "\" Type MPEGVIDEO ALIAS " + c.alias;
        case Verb::Close: return "close " + c.alias;
        case Verb::Pause: return "pause " + c.alias;
        case Verb::Stop: return "stop " + c.alias;
        case Verb::Play:
            return "play " + c.alias + (c.from ? " from " + n(*c.from) : "") + (c.to ? " to " + n(*c.to) : "");
        case Verb::Seek: return "Seek " + c.alias + " to " + n(c.value);
        case Verb::SetVolume: return "SetAudio " + c.alias + " volume to " + n(c.value);
        case Verb::SetGain: return "SetAudio " + c.alias + " gain to " + n(c.value);
        case Verb::SetSpeed: return "set " + c.alias + " Speed " + n(c.value);
        case Verb::Status:
            return "status " + c.alias +
                   (c.item == StatusItem::Mode ? " mode" : c.item == StatusItem::Length ? " length" : " position");
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Command parsed;
    if (parseCommand(text, parsed) != DeviceOk) return 0;
    if (parsed.verb == Verb::Open && (parsed.path.empty() || parsed.path.find('\0') != std::string::npos)) abort();
    Command again;
    if (parseCommand(written(parsed), again) != DeviceOk || !(again == parsed)) abort();
    return 0;
}
