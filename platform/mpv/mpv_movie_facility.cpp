#include "platform/mpv/mpv_movie_facility.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/linux/display_scale.h"
#include "platform/mpv/mpv_movie_player.h"

namespace orlina {

using namespace mpvplayer;

struct MpvMovieFacility::Movie {
    enum class Mode { Stopped, Playing, Paused };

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
using Mode = Movie::Mode;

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
        seekExact(m->player.get(), 0.0);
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
    seekExact(m->player.get(), m->start + static_cast<double>(std::max<int64_t>(0, frame)) / m->unitRate());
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
    // "Covers the window, give or take a pixel" is judged in the player's pixels, the ones the
    // rectangle comes in: the player's usual (1,1) corner is two device pixels in at scale 2,
    // and judged there it would leave a black strip along the left and top edges.
    const int64_t logicalW = toLogical(static_cast<int>(ww)), logicalH = toLogical(static_cast<int>(wh));
    const bool fills = x <= 1 && y <= 1 && int64_t{x} + w >= logicalW - 1 && int64_t{y} + h >= logicalH - 1;
    // mpv measures its window in device pixels.
    x = toDevice(x);
    y = toDevice(y);
    w = toDevice(w);
    h = toDevice(h);
    std::array<double, 4> want{};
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
