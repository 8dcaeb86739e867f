// Time texts, the position and file lines, and the texts drawn straight onto the main window.
#include "ui/display_format.h"

#include <cmath>
#include <vector>

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"

namespace orlina {

namespace {

// The one division that could trap: the smallest value divided by -1. Every divisor that
// comes from the player's state goes through here.
int64_t divide(int64_t a, int64_t b) {
    if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
    return a / b;
}

// Exactly two characters: one digit gets a leading zero, longer forms keep their first two.
std::string field(int64_t value) {
    std::string s = std::to_string(value);
    if (s.size() == 1) return "0" + s;
    return s.substr(0, 2);
}

std::string timeText(int64_t hours, int64_t minutes, int64_t seconds) {
    return field(hours) + ":" + field(minutes) + ":" + field(seconds);
}

// Hours wrap at 60 as well: the form that the scanned length of a variable-bit-rate song uses.
std::string wrappedSeconds(int64_t s) { return timeText((s / 3600) % 60, (s / 60) % 60, s % 60); }

std::string positionLine(const std::string& position, const std::string& length) {
    return "Position:" + position + std::string(52, ' ') + "Songlength: " + length;
}

// The file line's breaks: after `after` characters of the path, once it has `from` or more.
// The lines then hold "File:" and 52 characters, then 56, then 58, then the rest.
struct LineBreak {
    size_t after, from;
};
constexpr LineBreak LineBreaks[] = {{52, 53}, {108, 110}, {166, 169}};

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offsets at which the characters of a path start. Valid UTF-8 is counted by code point,
// so that a break never splits one; anything else is one character per byte, as it is shown.
std::vector<size_t> characterStarts(const std::string& path) {
    std::vector<size_t> starts;
    size_t i = 0;
    bool valid = true;
    while (i < path.size() && valid) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > path.size()) valid = false;
        for (size_t k = 1; valid && k < len; ++k) valid = isContinuation(static_cast<unsigned char>(path[i + k]));
        if (valid) {
            starts.push_back(i);
            i += len;
        }
    }
    if (!valid) {
        starts.resize(path.size());
        for (size_t k = 0; k < path.size(); ++k) starts[k] = k;
    }
    return starts;
}

}  // namespace

int64_t roundLength(double length) {
    if (!std::isfinite(length)) return 0;
    constexpr double limit = 9.2e18;  // inside the 64-bit range, far beyond any real length
    if (length >= limit) return static_cast<int64_t>(limit);
    if (length <= -limit) return -static_cast<int64_t>(limit);
    return std::llround(length);
}

std::string formatMs(int64_t ms) {
    return timeText(ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60);
}

std::string formatSoundFrames(int64_t frames) {
    return timeText(frames / 158760000, (frames / 2646000) % 60, (frames / 44100) % 60);
}

std::string formatVbrPosition(int64_t ms) {
    const PlayerState& s = state();
    if (s.isVbr != 1) return "00:00:00";
    // Without a scale (no scanned duration, or a channel length shorter than it) the channel's
    // own milliseconds are the best time there is.
    int64_t scale = s.vbrSeconds == 0 ? 0 : divide(s.channelLength, s.vbrSeconds);
    if (scale == 0) return formatMs(ms);
    int64_t t = divide(ms, scale);
    return wrappedSeconds(t);
}

std::string formatVbrLength() {
    const PlayerState& s = state();
    if (s.isVbr != 1) return "00:00:00";
    return wrappedSeconds(s.vbrSeconds);
}

std::string formatMovieTime(int64_t frames) {
    int64_t rate = state().movieInfo;
    if (rate <= 0) return "00:00:00";
    int64_t s = frames / rate;
    int64_t minutes = s / 60;
    if (minutes > 59) minutes %= 60;
    int64_t seconds = s;
    if (seconds > 59) seconds %= 60;
    return timeText(s / 3600, minutes, seconds);
}

void showPosition(int64_t position, double length) {
    const PlayerState& s = state();
    if (s.musicActive != 0) {
        if (s.isVbr == 1) {
            toolkit().setText(PositionText, positionLine(formatVbrPosition(position), formatVbrLength()));
        } else {
            toolkit().setText(PositionText, positionLine(formatMs(position), formatMs(roundLength(length))));
        }
    }
    if (s.flacActive == 1) {
        toolkit().setText(PositionText,
                          positionLine(formatSoundFrames(position), formatSoundFrames(roundLength(length))));
    }
    if (length > 0) {
        toolkit().setState(PositionSlider, position);
        toolkit().setState(PositionBar, position);
    } else {
        toolkit().setState(PositionSlider, 0);
    }
}

void showMoviePosition(int64_t frame) {
    toolkit().setText(PositionText, "Position:" + formatMovieTime(frame) + std::string(50, ' ') + "Movielength: " +
                                        formatMovieTime(state().movieLength));
    toolkit().setState(PositionSlider, frame);
}

void showFileLine(const std::string& path) {
    std::vector<size_t> starts = characterStarts(path);
    std::string line = "File:";
    size_t from = 0;
    for (const LineBreak& b : LineBreaks) {
        if (starts.size() < b.from) break;
        line.append(path, from, starts[b.after] - from);
        line += '\n';
        from = starts[b.after];
    }
    line.append(path, from, std::string::npos);
    toolkit().setText(InfoText, line);
}

void drawBanner(const std::string& text, int font, uint32_t textRgb, uint32_t backRgb) {
    toolkit().drawText(MainWindow, 170, 1, text, font, textRgb, backRgb);
}

void showSongVolume(int64_t n) {
    toolkit().setText(VolumeText, "Volume:" + std::to_string(n));
    toolkit().setState(SongVolumeSlider, n);
}

void showSystemVolume(int64_t n) {
    toolkit().setText(SystemVolumeText, std::to_string(n));
    toolkit().setState(SystemVolumeSlider, n);
}

void bannerPaused() { drawBanner(" PAUSED! ", FontBanner, White, Red); }
void bannerStopped() { drawBanner(" STOPPED! ", FontBanner, White, Red); }
void bannerFadeActive() { drawBanner(" FADEIN ACTIVE ", FontBanner, White, Green); }
void bannerFadeEnded() { drawBanner("        FILEINFO:       ", FontInfo, Blue, WindowGrey); }
void bannerPlay() { drawBanner(" FileInfo:       ", FontInfo, Blue, WindowGrey); }
void bannerResumed() { drawBanner(" FileInfo:     ", FontInfo, Blue, WindowGrey); }

}  // namespace orlina
