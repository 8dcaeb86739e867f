#include "platform/song_engine/song_output.h"

#include <pulse/channelmap.h>
#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <algorithm>
#include <string>

namespace orlina::song_engine {

namespace {

pa_cvolume volumeOf(int volume, unsigned channels) {
    // PulseAudio's volume is cubic in amplitude, as the device's 0..1000 scale is.
    pa_cvolume v;
    pa_cvolume_set(&v, channels, pa_volume_t(uint64_t(PA_VOLUME_NORM) * unsigned(std::clamp(volume, 0, 1000)) / 1000));
    return v;
}

// The server's buffer: a second of sound, refilled a quarter at a time, keeps the decoding thread
// and the server asleep most of the time. Pause, seek and speed end the stream at once instead of
// letting the buffer play out, and the volume is the server's own, so its length is never heard.
constexpr pa_usec_t BufferUs = 1000000;
constexpr pa_usec_t RefillUs = 250000;

}  // namespace

SongOutput::SongOutput(PulseConnection& connection, pa_context* context, SongFormat format, int volume)
    : connection_(connection), context_(context), format_(format), volume_(volume) {}

std::unique_ptr<SongOutput> SongOutput::start(PulseConnection& connection, pa_context* context, SongFormat format,
                                              int volume) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, format.rate, uint8_t(format.channels)};
    if (format.channels < 1 || format.channels > 8 || !pa_sample_spec_valid(&sampleFormat)) return nullptr;
    pa_channel_map map;
    if (!pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_WAVEEX)) return nullptr;

    std::unique_ptr<SongOutput> out(new SongOutput(connection, context, format, volume));
    out->stream_ = pa_stream_new(context, "song", &sampleFormat, &map);
    if (!out->stream_) return nullptr;
    pa_stream_set_state_callback(out->stream_, onState, out.get());
    pa_stream_set_write_callback(out->stream_, onWrite, out.get());

    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(BufferUs, &sampleFormat));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(pa_usec_to_bytes(RefillUs, &sampleFormat));
    attr.fragsize = uint32_t(-1);
    const pa_cvolume initial = volumeOf(volume, format.channels);
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                         PA_STREAM_ADJUST_LATENCY);
    const std::string sink = connection.playbackSink();
    if (pa_stream_connect_playback(out->stream_, sink.empty() ? nullptr : sink.c_str(), &attr, flags, &initial,
                                   nullptr) < 0)
        return nullptr;
    return out;
}

SongOutput::~SongOutput() {
    if (!stream_) return;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

bool SongOutput::write(const float* frames, long count) {
    const size_t frameBytes = sizeof(float) * format_.channels;
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames);
    size_t left = size_t(count) * frameBytes;
    PulseConnection::Lock lock(connection_);
    while (left > 0) {
        if (stopped_ || failed_) return false;
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (!PA_STREAM_IS_GOOD(state)) {
            failed_ = true;
            return false;
        }
        size_t writable = state == PA_STREAM_READY ? pa_stream_writable_size(stream_) : 0;
        if (writable == 0 || writable == size_t(-1)) {
            connection_.wait();
            continue;
        }
        // Whole frames only: the server keeps a partial frame of its own otherwise.
        const size_t n = std::min(left, writable - writable % frameBytes);
        if (n == 0) {
            connection_.wait();
            continue;
        }
        if (pa_stream_write(stream_, bytes, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            failed_ = true;
            return false;
        }
        bytes += n;
        left -= n;
        written_ += int64_t(n / frameBytes);
    }
    return true;
}

void SongOutput::finish() {
    PulseConnection::Lock lock(connection_);
    // A stream still being set up has nothing to drain yet: it must be ready first.
    while (!stopped_ && !failed_ && pa_stream_get_state(stream_) == PA_STREAM_CREATING) connection_.wait();
    if (stopped_ || failed_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    pa_operation* drain = pa_stream_drain(stream_, onDrained, this);
    if (!drain) {
        failed_ = true;
        return;
    }
    while (!stopped_ && !failed_ && !drained_ && pa_operation_get_state(drain) == PA_OPERATION_RUNNING)
        connection_.wait();
    if (pa_operation_get_state(drain) == PA_OPERATION_RUNNING) pa_operation_cancel(drain);
    pa_operation_unref(drain);
}

void SongOutput::stop() {
    PulseConnection::Lock lock(connection_);
    stopped_ = true;
    connection_.signal();
}

int64_t SongOutput::heardFrames() {
    if (drained_) return written_;
    pa_usec_t t = 0;
    // No timing yet (the stream is still being set up) means nothing has been heard.
    if (!failed_ && pa_stream_get_time(stream_, &t) == 0) {
        lastHeard_ = std::min<int64_t>(int64_t(t * format_.rate / 1000000), written_);
    }
    return lastHeard_;
}

void SongOutput::setVolume(int volume) {
    volume_ = volume;
    applyVolume();
}

void SongOutput::applyVolume() {
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;  // the state callback applies it once ready
    const pa_cvolume v = volumeOf(volume_, format_.channels);
    if (pa_operation* op = pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &v, nullptr, nullptr))
        pa_operation_unref(op);
}

void SongOutput::onWrite(pa_stream*, size_t, void* self) { static_cast<SongOutput*>(self)->connection_.signal(); }

void SongOutput::onDrained(pa_stream*, int success, void* self) {
    auto& me = *static_cast<SongOutput*>(self);
    if (success) me.drained_ = true;
    me.connection_.signal();
}

void SongOutput::onState(pa_stream* s, void* self) {
    auto& me = *static_cast<SongOutput*>(self);
    switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY: me.applyVolume(); break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: me.failed_ = true; break;
        default: break;
    }
    me.connection_.signal();
}

}  // namespace orlina::song_engine
