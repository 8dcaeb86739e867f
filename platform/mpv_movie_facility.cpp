#include "platform/mpv_movie_facility.h"

#include <X11/Xlib.h>
#include <mpv/client.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace orlina {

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

struct PlayerCloser {
    bool drawsInWindow = false;
    void operator()(mpv_handle* h) const {
        mpv_terminate_destroy(h);
        if (drawsInWindow) windowPlayerClosed();
    }
};
using Player = std::unique_ptr<mpv_handle, PlayerCloser>;

constexpr double OpenTimeoutS = 10.0;
constexpr double SeekTimeoutS = 5.0;

enum class Mode { Stopped, Playing, Paused };

// mpv refuses to start under a locale whose decimal point is not '.', and a GTK file dialog
// may have switched LC_NUMERIC to the user's locale by the time a movie is loaded.
void useCNumericLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

std::string decimal(double v) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buf.data(), end) : "0";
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

// Events nobody waits for would pile up in the handle's queue.
void drainEvents(mpv_handle* h) {
    while (h && mpv_wait_event(h, 0)->event_id != MPV_EVENT_NONE) {
    }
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

// A probe player (no window) only reads the file; a window player shows and sounds it.
Player createPlayer(uint64_t window, bool mpegProgramStream) {
    useCNumericLocale();
    mpv_handle* created = mpv_create();
    if (!created) return Player();
    if (window != 0) windowPlayerOpening();
    Player p(created, PlayerCloser{window != 0});
    mpv_handle* h = p.get();
    const char* common[][2] = {
        {"config", "no"},          {"load-scripts", "no"},         {"ytdl", "no"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"}, {"input-cursor", "no"},
        {"cursor-autohide", "no"}, {"osd-level", "0"},             {"osd-bar", "no"},
        {"sub-auto", "no"},        {"audio-file-auto", "no"},      {"hwdec", "no"},
        {"keep-open", "yes"},      {"pause", "yes"},               {"force-window", "no"},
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
        // Only contexts that draw into an X11 window: the console ones (DRM) leave mpv 0.35 with
        // a closed descriptor after they fail, and the next player cannot read its file.
        mpv_set_option_string(h, "gpu-context", "x11egl");
    }
    // Program streams carry few seek points: start decoding well before an exact target.
    if (mpegProgramStream) mpv_set_option_string(h, "hr-seek-demuxer-offset", "1.0");
    if (mpv_initialize(h) < 0) p.reset();
    return p;
}

// Loads the file and waits until its first picture is ready.
bool openFile(mpv_handle* h, const std::string& path) {
    const char* cmd[] = {"loadfile", path.c_str(), nullptr};
    if (mpv_command(h, cmd) < 0) return false;
    return waitFor(h, MPV_EVENT_FILE_LOADED, OpenTimeoutS) && waitFor(h, MPV_EVENT_PLAYBACK_RESTART, OpenTimeoutS);
}

bool seekExact(mpv_handle* h, const std::string& target, const char* flags) {
    drainEvents(h);
    const char* cmd[] = {"seek", target.c_str(), flags, nullptr};
    if (mpv_command(h, cmd) < 0) return false;
    return waitFor(h, MPV_EVENT_PLAYBACK_RESTART, SeekTimeoutS);
}

}  // namespace

struct MpvMovieFacility::Movie {
    std::string path;
    Player player;
    uint64_t window = 0;  // 0 until the first play: the player is then only a probe
    Mode mode = Mode::Stopped;
    double fps = 0.0;     // the container's exact rate, 0 when it cannot be told
    double start = 0.0;   // time of the first picture; streams may start late
    int64_t frames = 0;
    int width = 0, height = 0;
    int volume = 100;
    bool mpegProgramStream = false;
    std::array<double, 4> margins{};  // left, top, right, bottom as parts of the window

    // With no rate known, positions count seconds, matching the player's own fallback of 1.
    double unitRate() const { return fps > 0 ? fps : 1.0; }
};

namespace {

using Movie = MpvMovieFacility::Movie;

bool probe(Movie& m) {
    Player p = createPlayer(0, false);
    if (!p || !openFile(p.get(), m.path)) return false;
    mpv_handle* h = p.get();
    int64_t w = 0, hgt = 0;
    if (!getInt(h, "width", w) || !getInt(h, "height", hgt) || w <= 0 || hgt <= 0) return false;
    m.width = static_cast<int>(w);
    m.height = static_cast<int>(hgt);
    if (!getDouble(h, "container-fps", m.fps) || !std::isfinite(m.fps) || m.fps < 0) m.fps = 0;
    if (!getDouble(h, "time-pos", m.start) || !std::isfinite(m.start)) m.start = 0;
    m.mpegProgramStream = getString(h, "file-format") == "mpeg";

    int64_t estimate = 0;
    double duration = 0;
    if (m.fps > 0 && getInt(h, "estimated-frame-count", estimate) && estimate > 0)
        m.frames = estimate;
    else if (getDouble(h, "duration", duration) && duration > 0)
        m.frames = std::llround(duration * m.unitRate());
    m.player = std::move(p);
    return true;
}

// A player that reached the end of the file has paused itself (keep-open) and is stopped.
void noteEnd(Movie& m) {
    mpv_handle* h = m.player.get();
    drainEvents(h);
    if (m.mode != Mode::Playing) return;
    if (!h || getFlag(h, "idle-active") || (getFlag(h, "eof-reached") && getFlag(h, "pause")))
        m.mode = Mode::Stopped;
}

void applyVolume(Movie& m) {
    double v = m.volume;
    if (m.player) mpv_set_property(m.player.get(), "volume", MPV_FORMAT_DOUBLE, &v);
}

}  // namespace

MpvMovieFacility::MpvMovieFacility() = default;
MpvMovieFacility::~MpvMovieFacility() { freeAll(); }

MpvMovieFacility::Movie* MpvMovieFacility::find(int movie) {
    auto it = movies_.find(movie);
    return it == movies_.end() ? nullptr : it->second.get();
}

int MpvMovieFacility::load(int movie, const std::string& path) {
    auto fresh = std::make_unique<Movie>();
    fresh->path = path;
    // A FIFO or a device would hold the player in its open until the wait gives up.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !probe(*fresh)) return 0;
    movies_[movie] = std::move(fresh);
    return 1;
}

int64_t MpvMovieFacility::length(int movie) {
    Movie* m = find(movie);
    return m ? m->frames : 0;
}

int64_t MpvMovieFacility::frameRate(int movie) {
    Movie* m = find(movie);
    return m ? std::llround(m->fps) : 0;
}

int MpvMovieFacility::width(int movie) {
    Movie* m = find(movie);
    return m ? m->width : 0;
}

int MpvMovieFacility::height(int movie) {
    Movie* m = find(movie);
    return m ? m->height : 0;
}

void MpvMovieFacility::play(int movie, uint64_t windowHandle) {
    Movie* m = find(movie);
    if (!m || windowHandle == 0) return;
    if (m->window != windowHandle) {
        Player p = createPlayer(windowHandle, m->mpegProgramStream);
        if (!p || !openFile(p.get(), m->path)) return;
        m->player = std::move(p);
        m->window = windowHandle;
        m->margins = {};
        applyVolume(*m);
    } else {
        seekExact(m->player.get(), "0", "absolute+exact");
    }
    setPause(m->player.get(), false);
    m->mode = Mode::Playing;
}

void MpvMovieFacility::pause(int movie) {
    Movie* m = find(movie);
    if (!m) return;
    noteEnd(*m);
    if (m->mode != Mode::Playing) return;
    setPause(m->player.get(), true);
    m->mode = Mode::Paused;
}

void MpvMovieFacility::resume(int movie) {
    Movie* m = find(movie);
    if (!m || m->mode != Mode::Paused) return;
    setPause(m->player.get(), false);
    m->mode = Mode::Playing;
}

void MpvMovieFacility::stop(int movie) {
    Movie* m = find(movie);
    if (!m) return;
    setPause(m->player.get(), true);
    m->mode = Mode::Stopped;
}

void MpvMovieFacility::free(int movie) { movies_.erase(movie); }

int64_t MpvMovieFacility::status(int movie) {
    Movie* m = find(movie);
    if (!m) return 0;
    noteEnd(*m);
    if (m->mode == Mode::Paused) return -1;
    if (m->mode == Mode::Stopped) return 0;
    double t = 0;
    if (!getDouble(m->player.get(), "time-pos", t) || !std::isfinite(t)) return 0;
    return std::max<int64_t>(0, std::llround((t - m->start) * m->unitRate()));
}

void MpvMovieFacility::seek(int movie, int64_t frame) {
    Movie* m = find(movie);
    if (!m || !m->player) return;
    noteEnd(*m);
    double t = m->start + static_cast<double>(std::max<int64_t>(0, frame)) / m->unitRate();
    seekExact(m->player.get(), decimal(t), "absolute+exact");
}

void MpvMovieFacility::setAudio(int movie, int volume, int balance) {
    (void)balance;
    Movie* m = find(movie);
    if (!m) return;
    m->volume = std::clamp(volume, 0, 100);
    applyVolume(*m);
}

void MpvMovieFacility::resize(int movie, int x, int y, int w, int h) {
    Movie* m = find(movie);
    if (!m || !m->player || m->window == 0) return;
    int64_t ww = 0, wh = 0;
    mpv_handle* p = m->player.get();
    if (!getInt(p, "osd-width", ww) || !getInt(p, "osd-height", wh) || ww <= 0 || wh <= 0) return;
    std::array<double, 4> want{};
    bool fills = x <= 1 && y <= 1 && int64_t{x} + w >= ww - 1 && int64_t{y} + h >= wh - 1;
    if (!fills && w > 0 && h > 0) {
        auto part = [](int64_t v, int64_t whole) { return std::clamp(double(v) / double(whole), 0.0, 1.0); };
        want = {part(x, ww), part(y, wh), part(ww - x - w, ww), part(wh - y - h, wh)};
    }
    if (want == m->margins) return;
    const char* names[] = {"video-margin-ratio-left", "video-margin-ratio-top", "video-margin-ratio-right",
                           "video-margin-ratio-bottom"};
    for (int i = 0; i < 4; ++i) mpv_set_property(p, names[i], MPV_FORMAT_DOUBLE, &want[i]);
    m->margins = want;
}

bool MpvMovieFacility::exists(int movie) { return find(movie) != nullptr; }

void MpvMovieFacility::freeAll() { movies_.clear(); }

}  // namespace orlina
