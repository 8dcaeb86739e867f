#include "playback/media_channel.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace orlina::channel {

namespace {

constexpr size_t ReplySize = 260;

// Every text lives in a local string: the A-B worker sends playSection while the main thread
// sends its own commands, so nothing here may be shared between calls.
// A cross-fade leaves the song that fades in under the other alias; channels 1 and 2 then trade
// aliases, so that channel 1 always names the song the player shows.
std::string alias(int64_t n) {
    if ((n == 1 || n == 2) && state().channelsSwapped.load() != 0) n = 3 - n;
    return "MP3_" + std::to_string(n);
}

int64_t send(const std::string& command) { return mediaDevice().sendString(command, nullptr, 0); }

// A fresh reply of blanks each time, so that a refused query reads as blanks and parses as 0.
// One byte past the 260 handed to the device keeps even an untouched buffer terminated.
struct Reply {
    char text[ReplySize + 1];
    Reply() {
        std::memset(text, ' ', ReplySize);
        text[ReplySize] = '\0';
    }
};

std::atomic<int64_t> opens{0};

int query(const std::string& command, Reply& reply) {
    return mediaDevice().sendString(command, reply.text, ReplySize);
}

}  // namespace

int64_t open(int64_t n, const std::string& path) {
    opens.fetch_add(1);
    return send("OPEN \"" + path + "\" Type MPEGVIDEO ALIAS " + alias(n)) == 0 ? 1 : 0;
}

int64_t close(int64_t n) { return send("close " + alias(n)); }

int64_t play(int64_t n) { return send("play " + alias(n)); }

int64_t playFromStart(int64_t n) { return send("play " + alias(n) + " from 0"); }

int64_t playSection(int64_t n, int64_t from, int64_t to) {
    return send("play " + alias(n) + " from " + std::to_string(from) + " to " + std::to_string(to));
}

int64_t pause(int64_t n) { return send("pause " + alias(n)); }

int64_t stop(int64_t n) { return send("stop " + alias(n)); }

int64_t seek(int64_t n, int64_t position) {
    return send("Seek " + alias(n) + " to " + std::to_string(position));
}

int64_t setVolume(int64_t n, int64_t volume) {
    return send("SetAudio " + alias(n) + " volume to " + std::to_string(volume));
}

int64_t setSpeed(int64_t n, int64_t speed) {
    return send("set " + alias(n) + " Speed " + std::to_string(speed));
}

int64_t setGain(int64_t n, int64_t hundredthsDb) {
    return send("SetAudio " + alias(n) + " gain to " + std::to_string(hundredthsDb));
}

ChannelMode queryMode(int64_t n) {
    state().channelMode = ModeNone;
    Reply reply;
    if (query("status " + alias(n) + " mode", reply) != 0) return ModeNone;
    ChannelMode mode = ModeNone;
    if (std::strcmp(reply.text, "stopped") == 0) {
        mode = ModeStopped;
    } else if (std::strcmp(reply.text, "playing") == 0) {
        mode = ModePlaying;
    } else if (std::strcmp(reply.text, "paused") == 0) {
        mode = ModePaused;
    }
    state().channelMode = mode;
    return mode;
}

int64_t queryLength(int64_t n) {
    Reply reply;
    query("status " + alias(n) + " length", reply);
    int64_t length = parseNumberReply(reply.text);
    state().channelLength = length;
    return length;
}

int64_t queryPosition(int64_t n) {
    Reply reply;
    query("status " + alias(n) + " position", reply);
    int64_t position = parseNumberReply(reply.text);
    state().currentPosition = position;
    return position;
}

bool prepareNext(int64_t n, const std::string& path) { return mediaDevice().prepareNext(alias(n), path); }

void dropNext(int64_t n) { mediaDevice().dropNext(alias(n)); }

int64_t opensSent() { return opens.load(); }

int64_t parseNumberReply(const char* reply) {
    const char* p = reply;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulated as a negative number so that the most negative value still fits; digits past
    // what 64 bits hold stop adding rather than wrapping.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        if (value < (INT64_MIN + digit) / 10) {
            value = INT64_MIN;
            while (p[1] >= '0' && p[1] <= '9') ++p;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == INT64_MIN ? INT64_MAX : -value;
}

}  // namespace orlina::channel
