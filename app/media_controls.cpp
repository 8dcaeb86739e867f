#include "app/media_controls.h"

#include <algorithm>
#include <cmath>

#include "app/control_handlers.h"
#include "app/media_control_snapshot.h"
#include "app/open_file.h"
#include "core/controls.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"

namespace orlina {

namespace {

using Kind = MediaControlRequest::Kind;

void click(int control) { dispatchControlEvent(control, EventLeftClick); }

// A check box set the way a click would leave it, its handler run only when the state changes,
// so that a box already right saves nothing.
void setBox(int box, int64_t value) {
    if (toolkit().state(box) == value) return;
    toolkit().setState(box, value);
    click(box);
}

void play() {
    switch (playbackStatus()) {
        case PlaybackStatus::Stopped: click(PlayButton); break;
        // The Play button starts FLAC sounds and movies from their beginning: the pause
        // control is the one that resumes, in every mode.
        case PlaybackStatus::Paused: click(PauseButton); break;
        case PlaybackStatus::Playing: break;
    }
}

void pause() {
    if (playbackStatus() != PlaybackStatus::Playing) return;
    // A song started by a track key or by auto-next plays with `paused` still set, and the
    // pause control's next click resumes it; the click after that pauses.
    if (playingBackEnd() == PlayingBackEnd::Music && state().paused == 1) click(PauseButton);
    click(PauseButton);
}

void moveTo(MediaControlBus& bus, int64_t micros) {
    toolkit().setState(PositionSlider, sliderPositionFromMicros(micros));
    dispatchControlEvent(PositionSlider, EventLeftClick);
    bus.seeked(micros);
}

void seek(MediaControlBus& bus, int64_t offset) {
    const MediaControlSnapshot now = mediaControlSnapshot();
    if (!now.canSeek) return;
    // Offsets far beyond the track act as its ends, and cannot overflow the sum.
    offset = std::clamp<int64_t>(offset, -2 * now.lengthUs - 1, 2 * now.lengthUs + 1);
    int64_t target = std::max<int64_t>(now.positionUs + offset, 0);
    if (target > now.lengthUs) {
        if (now.canGoNext) {
            nextTrackKey();
            return;
        }
        target = now.lengthUs;
    }
    moveTo(bus, target);
}

void setPosition(MediaControlBus& bus, const MediaControlRequest& r) {
    const MediaControlSnapshot now = mediaControlSnapshot();
    // A position meant for a track that is no longer current is stale.
    if (!now.canSeek || r.trackId != now.trackId || r.micros < 0 || r.micros > now.lengthUs) return;
    moveTo(bus, r.micros);
}

void setVolume(double volume) {
    if (playingBackEnd() == PlayingBackEnd::Nothing) return;  // the slider is disabled then
    toolkit().setState(SongVolumeSlider, std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
    click(SongVolumeSlider);
}

void setLoop(LoopStatus loop) {
    switch (loop) {
        case LoopStatus::Track:
            // Through the auto-next box first: its handler saves `autoNext` off.
            setBox(AutoNextCheck, 0);
            setBox(RepeatCheck, 1);
            break;
        case LoopStatus::Playlist:
            setBox(AutoNextCheck, 1);  // its handler unchecks RepeatCheck
            break;
        case LoopStatus::Off:
            setBox(AutoNextCheck, 0);
            setBox(RepeatCheck, 0);
            break;
    }
}

void carryOut(MediaControlBus& bus, const MediaControlRequest& r) {
    switch (r.kind) {
        case Kind::Quit: state().quitRequested = 1; break;
        case Kind::Next: nextTrackKey(); break;
        case Kind::Previous: previousTrackKey(); break;
        case Kind::Play: play(); break;
        case Kind::Pause: pause(); break;
        case Kind::PlayPause:
            if (playbackStatus() == PlaybackStatus::Playing) pause();
            else play();
            break;
        case Kind::Stop: click(StopButton); break;
        case Kind::Seek: seek(bus, r.micros); break;
        case Kind::SetPosition: setPosition(bus, r); break;
        case Kind::OpenUri: openFileByKind(r.path); break;
        case Kind::SetVolume: setVolume(r.volume); break;
        case Kind::SetShuffle: setBox(ShuffleCheck, r.shuffle ? 1 : 0); break;
        case Kind::SetLoopStatus: setLoop(r.loop); break;
    }
}

}  // namespace

void mediaControlsDuty() {
    MediaControlBus* bus = mediaControlBus();
    if (!bus) return;
    bus->publish(mediaControlSnapshot());
    MediaControlRequest request;
    bool carriedOut = false;
    while (bus->poll(request)) {
        carryOut(*bus, request);
        carriedOut = true;
    }
    // The bus answers reads on its own thread from what was published last: a caller that asks
    // right after its action sees the action's result, not the values from before it.
    if (carriedOut) bus->publish(mediaControlSnapshot());
}

}  // namespace orlina
