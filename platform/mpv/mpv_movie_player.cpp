#include "platform/mpv/mpv_movie_player.h"

#include <X11/Xlib.h>

#include <array>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstring>

#include "platform/mpv/mpv_audio_device.h"

namespace orlina::mpvplayer {

namespace {

// mpv's X11 output installs an X error handler of its own and, when it closes, leaves Xlib's
// default one, which ends the whole process at the next X error of any client in it, the
// toolkit's included. The handler found before the first window player goes back after the last.
XErrorHandler handlerBeforeMpv = nullptr;
int windowPlayers = 0;

void windowPlayerOpening() {
    if (windowPlayers++ > 0) return;
    handlerBeforeMpv = XSetErrorHandler(nullptr);
    XSetErrorHandler(handlerBeforeMpv);
}

void windowPlayerClosed() {
    if (--windowPlayers == 0) XSetErrorHandler(handlerBeforeMpv);
}

constexpr double OpenTimeoutS = 10.0;
constexpr double SeekTimeoutS = 5.0;

// mpv refuses to start under a locale whose decimal point is not '.', and a GTK file dialog
// may have switched LC_NUMERIC to the user's locale by the time a movie is loaded.
void useCNumericLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

// Waits for one event; false when the file ended or failed, the core went away or time ran out.
bool waitFor(mpv_handle* h, mpv_event_id wanted, double timeoutS) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutS);
    for (;;) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        mpv_event* e = mpv_wait_event(h, left);
        if (e->event_id == wanted) return true;
        if (e->event_id == MPV_EVENT_END_FILE || e->event_id == MPV_EVENT_SHUTDOWN) return false;
    }
}

std::string decimal(double v) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buf.data(), end) : "0";
}

}  // namespace

void PlayerCloser::operator()(mpv_handle* h) const {
    mpv_terminate_destroy(h);
    if (drawsInWindow) windowPlayerClosed();
}

bool getDouble(mpv_handle* h, const char* name, double& out) {
    return h && mpv_get_property(h, name, MPV_FORMAT_DOUBLE, &out) >= 0;
}

bool getInt(mpv_handle* h, const char* name, int64_t& out) {
    return h && mpv_get_property(h, name, MPV_FORMAT_INT64, &out) >= 0;
}

bool getFlag(mpv_handle* h, const char* name) {
    int flag = 0;
    return h && mpv_get_property(h, name, MPV_FORMAT_FLAG, &flag) >= 0 && flag != 0;
}

std::string getString(mpv_handle* h, const char* name) {
    char* s = h ? mpv_get_property_string(h, name) : nullptr;
    std::string out = s ? s : "";
    mpv_free(s);
    return out;
}

void setPause(mpv_handle* h, bool on) {
    int flag = on ? 1 : 0;
    if (h) mpv_set_property(h, "pause", MPV_FORMAT_FLAG, &flag);
}

void drainEvents(mpv_handle* h) {
    while (h && mpv_wait_event(h, 0)->event_id != MPV_EVENT_NONE) {
    }
}

Player createPlayer(uint64_t window, bool mpegProgramStream) {
    useCNumericLocale();
    mpv_handle* created = mpv_create();
    if (!created) return Player();
    if (window != 0) windowPlayerOpening();
    Player p(created, PlayerCloser{window != 0});
    mpv_handle* h = p.get();
    // No user configuration, no key bindings, no on-screen display; mouse and keys go to the
    // toolkit's window; the end of the file keeps the last picture.
    const char* common[][2] = {
        {"config", "no"}, {"load-scripts", "no"}, {"ytdl", "no"},
        {"sub-auto", "no"}, {"audio-file-auto", "no"}, {"hwdec", "no"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"input-cursor", "no"},
        {"cursor-autohide", "no"}, {"osd-level", "0"}, {"osd-bar", "no"},
        {"keep-open", "yes"}, {"pause", "yes"}, {"force-window", "no"},
    };
    for (auto& kv : common) mpv_set_option_string(h, kv[0], kv[1]);
    if (window == 0) {
        mpv_set_option_string(h, "vo", "null");
        mpv_set_option_string(h, "ao", "null");
        mpv_set_option_string(h, "aid", "no");
    } else {
        int64_t wid = static_cast<int64_t>(window);
        mpv_set_option(h, "wid", MPV_FORMAT_INT64, &wid);
        // The GPU output first; a machine without a usable GPU (Xvfb) falls back to plain X11.
        mpv_set_option_string(h, "vo", "gpu,x11");
        mpv_set_option_string(h, "ao", "pulse,null");
        mpv_set_option_string(h, "audio-device", mpvAudioDevice().c_str());
        // Only contexts that draw into an X11 window: the console ones (DRM) leave mpv 0.35 with
        // a closed descriptor after they fail, and the next player cannot read its file.
        mpv_set_option_string(h, "gpu-context", "x11egl");
    }
    // Program streams carry few seek points: start decoding well before an exact target.
    if (mpegProgramStream) mpv_set_option_string(h, "hr-seek-demuxer-offset", "1.0");
    if (mpv_initialize(h) < 0) p.reset();
    return p;
}

bool openFile(mpv_handle* h, const std::string& path) {
    const char* cmd[] = {"loadfile", path.c_str(), nullptr};
    if (mpv_command(h, cmd) < 0) return false;
    return waitFor(h, MPV_EVENT_FILE_LOADED, OpenTimeoutS) && waitFor(h, MPV_EVENT_PLAYBACK_RESTART, OpenTimeoutS);
}

bool seekExact(mpv_handle* h, double seconds) {
    drainEvents(h);
    const std::string target = decimal(seconds);
    const char* cmd[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    if (mpv_command(h, cmd) < 0) return false;
    return waitFor(h, MPV_EVENT_PLAYBACK_RESTART, SeekTimeoutS);
}

}  // namespace orlina::mpvplayer
