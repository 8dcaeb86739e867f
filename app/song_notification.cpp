#include "app/song_notification.h"

#include <cstdint>
#include <string>
#include <utility>

#include "app/media_control_snapshot.h"
#include "core/player_options.h"
#include "platform/platform.h"

namespace orlina {

namespace {

// The tags come a pass or more after the song has started, read away from the main loop: first
// the texts, then the cover art once it is kept. A description that has stayed the same this
// long is taken as complete, a delay the listener hardly notices.
constexpr int64_t SettleMs = 300;

struct Watch {
    std::string seenPlaying;  // the track last seen playing, announced or not
    std::string pending;      // the track waiting for its description to settle; empty: none
    SongNotice notice;
    int64_t changedAt = 0;    // when the pending description last changed
};

Watch watch;

SongNotice noticeOf(const MediaControlSnapshot& snapshot) {
    return SongNotice{snapshot.title, snapshot.artists, snapshot.artPath};
}

}  // namespace

void songNotificationDuty() {
    DesktopNotifier* notifier = desktopNotifier();
    if (!notifier || !options().notifyOnSongChange) {
        watch = {};
        return;
    }
    const MediaControlSnapshot now = mediaControlSnapshot();
    const int64_t nowMs = clock().nowMs();
    if (now.status == PlaybackStatus::Playing && now.trackId != watch.seenPlaying) {
        watch.seenPlaying = now.trackId;
        watch.pending.clear();
        if (playingBackEnd() != PlayingBackEnd::Movie) {
            watch.pending = now.trackId;
            watch.notice = noticeOf(now);
            watch.changedAt = nowMs;
        }
        return;
    }
    if (watch.pending.empty()) return;
    // Another track came before this one's description settled: it was never the song heard.
    if (now.trackId != watch.pending) {
        watch.pending.clear();
        return;
    }
    if (SongNotice notice = noticeOf(now); notice != watch.notice) {
        watch.notice = std::move(notice);
        watch.changedAt = nowMs;
        return;
    }
    if (nowMs - watch.changedAt < SettleMs) return;
    notifier->notify(watch.notice);
    watch.pending.clear();
}

bool songNotificationWaiting() { return !watch.pending.empty(); }

}  // namespace orlina
