// One PulseAudio playback stream of float frames for one playing stretch of a song. The song's
// decoding thread writes to it (write blocks, the connection's lock let go, until the server
// wants more); the server's thread only wakes that writer, so no file is read and no decoder
// runs under the connection's lock.
//
// Calls: start (mandatory, with the connection's lock held) makes the stream; write and finish
// come from the decoding thread (they take the lock themselves); heardFrames, setVolume, failed
// and drained need the lock; stop may come from any thread without it. Destroy with the lock held.
#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/pulse/pulse_connection.h"
#include "platform/song_engine/song_decoder.h"

namespace orlina::song_engine {

class SongOutput {
public:
    // Null when the server refuses a stream of this kind. volume is 0..1000 (cubic). It plays to
    // the connection's playback sink.
    static std::unique_ptr<SongOutput> start(PulseConnection& connection, pa_context* context, SongFormat format,
                                             int volume);
    ~SongOutput();
    SongOutput(const SongOutput&) = delete;
    SongOutput& operator=(const SongOutput&) = delete;

    // Writes the frames, waiting while the server's buffer is full. False once stopped or when the
    // stream died; the frames are then not all written.
    bool write(const float* frames, long count);
    // Plays out what was written and waits until the last of it has been heard (or stop).
    void finish();
    // Makes a write or finish under way return at once; takes the lock itself.
    void stop();

    // Frames of the stream heard so far; all written frames once drained.
    int64_t heardFrames();
    int64_t writtenFrames() const { return written_; }
    void setVolume(int volume);
    bool failed() const { return failed_; }
    bool drained() const { return drained_; }

private:
    SongOutput(PulseConnection& connection, pa_context* context, SongFormat format, int volume);
    static void onWrite(pa_stream* s, size_t bytes, void* self);
    static void onState(pa_stream* s, void* self);
    static void onDrained(pa_stream* s, int success, void* self);
    void applyVolume();

    PulseConnection& connection_;
    pa_context* context_;
    pa_stream* stream_ = nullptr;
    const SongFormat format_;
    int volume_;
    std::atomic<int64_t> written_{0};
    int64_t lastHeard_ = 0;
    std::atomic<bool> stopped_{false};
    bool failed_ = false;
    bool drained_ = false;
};

}  // namespace orlina::song_engine
