// Numbered sounds decoded fully into memory (FLAC files) and played through the sound server.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

enum class SoundUnit { Frames, Milliseconds };

class SoundFacility {
public:
    virtual ~SoundFacility() = default;
    // Decodes the whole file; a sound held under the number is replaced only on success.
    virtual bool load(int sound, const std::string& path) = 0;
    virtual void play(int sound) = 0;    // from the first frame
    virtual void pause(int sound) = 0;
    virtual void resume(int sound) = 0;  // from the current position
    virtual void stop(int sound) = 0;    // halts, position back to 0
    virtual void setVolume(int sound, int volume) = 0;  // 0..100, at once
    virtual int64_t length(int sound) = 0;               // sample frames, -1 without a sound
    // Sample frames a second, as the sound was decoded: what turns frames into time. -1 without
    // a sound.
    virtual int64_t sampleRate(int sound) = 0;
    virtual int64_t position(int sound, SoundUnit unit) = 0;  // -1 without a sound
    virtual void setPosition(int sound, int64_t value, SoundUnit unit) = 0;
    virtual bool exists(int sound) = 0;
    virtual void freeAll() = 0;

    // Optional; a facility without them keeps the defaults, which queue nothing.
    //
    // queueNext takes the file to play right after the sound's last frame, without a gap, when
    // both have one format, and returns at once: true when it is taken (a second file is not,
    // nor one for a sound that has played out).
    // It is decoded in the background; a file that does not decode, or of another format, is let
    // go and the sound ends alone. One decoded only after the sound has played out starts then,
    // from its beginning. Pause, resume, play, stop and positions keep it queued; load and
    // dropNext forget it. Once the sound has played on into it, the sound is that file: length,
    // position and every call answer for it, and takeFollowOn returns true, once. dropNext before
    // that brings back the sound before as it would stand had it played out alone: at its end,
    // silent. All calls come from one thread.
    virtual bool queueNext(int sound, const std::string& path) {
        (void)sound;
        (void)path;
        return false;
    }
    virtual void dropNext(int sound) { (void)sound; }
    // The sound's ReplayGain in hundredths of a dB (0: none), a factor on its amplitude below
    // the volume; at once, and kept through follow-ons until set again. A load starts without
    // one, and a call for a sound that does not exist is ignored: set it after load, before play.
    virtual void setGain(int sound, int hundredthsDb) {
        (void)sound;
        (void)hundredthsDb;
    }
    virtual bool takeFollowOn(int sound) {
        (void)sound;
        return false;
    }

    // Optional. Whether the sound plays now: not paused, stopped or played out, or a file queued
    // to follow it is still on its way. False lets a caller with nothing else to do wait for an
    // event; a facility that cannot tell says true.
    virtual bool sounding(int sound) {
        (void)sound;
        return true;
    }
};

}  // namespace orlina
