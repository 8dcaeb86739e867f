/*
 * Plays decoded audio from memory through one PulseAudio stream, from a given frame on and without
 * a gap into further sounds of the same format. Once connected, the stream asks for bytes, the
 * write callback copies them from the sources in turn, and after the last source a drain settles
 * the played time at the full length. The sources are only pointed at, so they must outlive their
 * place in the list. The callbacks run in the mainloop thread and take no lock, so the other
 * methods need the connection's lock held.
 */
#include "platform/pulse/pulse_sound_output.h"

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <algorithm>

namespace orlina {

namespace {

// The width in memory decides, not the bit depth: S24LE is the packed three-byte format.
pa_sample_format_t formatOf(const DecodedAudio& audio) {
    switch (audio.bytesPerSample) {
        case 2: return PA_SAMPLE_S16LE;
        case 3: return PA_SAMPLE_S24LE;
        default: return PA_SAMPLE_S32LE;
    }
}

// FLAC's fixed channel orders for 1 to 8 channels.
pa_channel_map channelMapOf(unsigned channels) {
    using P = pa_channel_position_t;
    // Row n - 1 serves n channels. The count must already be 1 to 8, which start checks before it
    // asks for a map.
    static const P orders[8][8] = {
        {PA_CHANNEL_POSITION_MONO},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_REAR_LEFT,
         PA_CHANNEL_POSITION_REAR_RIGHT},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
         PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
         PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
         PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_REAR_CENTER, PA_CHANNEL_POSITION_SIDE_LEFT,
         PA_CHANNEL_POSITION_SIDE_RIGHT},
        {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_CENTER,
         PA_CHANNEL_POSITION_LFE, PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT,
         PA_CHANNEL_POSITION_SIDE_LEFT, PA_CHANNEL_POSITION_SIDE_RIGHT},
    };
    pa_channel_map map;
    map.channels = uint8_t(channels);
    for (unsigned c = 0; c < channels; ++c) map.map[c] = orders[channels - 1][c];
    return map;
}

// The sound's gain is a factor on the amplitude, which PulseAudio multiplies into the volume;
// no gain leaves the volume exactly as before.
pa_cvolume volumeOf(int volume, double gain, unsigned channels) {
    // A percentage of PulseAudio's own scale, which is cubic: 50 gives 32768 of 65536, far less
    // than half the amplitude. The gain is therefore converted to that scale before the two are
    // multiplied.
    pa_volume_t level = pa_volume_t(uint64_t(PA_VOLUME_NORM) * unsigned(std::clamp(volume, 0, 100)) / 100);
    if (gain != 1.0) level = pa_sw_volume_multiply(level, pa_sw_volume_from_linear(gain));
    pa_cvolume v;
    pa_cvolume_set(&v, channels, std::min<pa_volume_t>(level, PA_VOLUME_MAX));
    return v;
}

}  // namespace

// totalFrames_ counts from firstFrame because the stream's clock starts at zero there. firstFrame
// must not lie past the sound's end, or the unsigned count would wrap.
PulseSoundOutput::PulseSoundOutput(pa_context* context, const DecodedAudio& audio, int64_t firstFrame, bool corked,
                                   int volume, double gain)
    : context_(context),
      sources_{&audio},
      firstByte_(size_t(firstFrame) * audio.frameBytes()),
      nextByte_(firstByte_),
      totalFrames_(uint64_t(audio.frames - firstFrame)),
      rate_(audio.rate),
      channels_(audio.channels),
      volume_(volume),
      gain_(gain),
      startedCorked_(corked) {}

std::unique_ptr<PulseSoundOutput> PulseSoundOutput::start(pa_context* context, const std::string& sink,
                                                          const DecodedAudio& audio, int64_t firstFrame, bool corked,
                                                          int volume, double gain) {
    if (audio.channels < 1 || audio.channels > 8) return nullptr;
    const pa_sample_spec spec{formatOf(audio), audio.rate, uint8_t(audio.channels)};
    const pa_channel_map map = channelMapOf(audio.channels);
    if (!pa_sample_spec_valid(&spec)) return nullptr;

    // From here each early return runs the destructor, which releases whatever has been made so
    // far.
    std::unique_ptr<PulseSoundOutput> out(new PulseSoundOutput(context, audio, firstFrame, corked, volume, gain));
    out->stream_ = pa_stream_new(context, "FLAC sound", &spec, &map);
    if (!out->stream_) return nullptr;
    // Set before connecting, so that no state change or write request is missed.
    pa_stream_set_state_callback(out->stream_, onState, out.get());
    pa_stream_set_write_callback(out->stream_, onWrite, out.get());

    // A short buffer keeps pause, seek and volume close to what is heard.
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // 100 ms: 17640 bytes for 16-bit stereo at 44100 Hz. The fields set to -1 are left to the
    // server.
    attr.tlength = uint32_t(pa_usec_to_bytes(100000, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const pa_cvolume initial = volumeOf(volume, gain, audio.channels);
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                         PA_STREAM_ADJUST_LATENCY | (corked ? PA_STREAM_START_CORKED : 0));
    // Success only means that the request went out; a later refusal arrives through onState. A
    // null name leaves the choice of sink to the server.
    if (pa_stream_connect_playback(out->stream_, sink.empty() ? nullptr : sink.c_str(), &attr, flags, &initial,
                                   nullptr) < 0)
        return nullptr;
    return out;
}

PulseSoundOutput::~PulseSoundOutput() {
    if (drain_) {
        // Without the cancel, onDrained could still be called with a deleted object. The stream's
        // callbacks are cleared before the disconnect for the same reason.
        pa_operation_cancel(drain_);
        pa_operation_unref(drain_);
    }
    if (!stream_) return;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

// A stream started corked stays uncorkable for good, since its played time always reads as zero;
// resuming needs a new stream.
bool PulseSoundOutput::corkable() const { return !startedCorked_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

void PulseSoundOutput::setCorked(bool corked) {
    if (pa_operation* op = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
}

bool PulseSoundOutput::follow(const DecodedAudio& next) {
    if (!sources_.back()->sameFormatAs(next)) return false;
    // Once a drain has been asked for, the stream's end is settled and nothing can be added behind
    // it.
    if (drain_ || drained_ || failed_) return false;
    sources_.push_back(&next);
    totalFrames_ += uint64_t(next.frames);
    return true;
}

bool PulseSoundOutput::unfollow() {
    if (sources_.size() < 2 || writingLast()) return false;
    totalFrames_ -= uint64_t(sources_.back()->frames);
    sources_.pop_back();
    return true;
}

void PulseSoundOutput::setVolume(int volume, double gain) {
    volume_ = volume;
    gain_ = gain;
    applyVolume();
}

void PulseSoundOutput::applyVolume() {
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;  // the state callback applies it once ready
    const pa_cvolume v = volumeOf(volume_, gain_, channels_);
    if (pa_operation* op = pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &v, nullptr, nullptr))
        pa_operation_unref(op);
}

int64_t PulseSoundOutput::playedMicroseconds() {
    pa_usec_t t = 0;
    // No timing yet (the stream is still being set up) means nothing has been heard. Once
    // drained, everything has been heard: the stream's clock stops a sink latency short of that.
    // A stream started corked plays nothing, although the server's clock for it runs.
    if (startedCorked_) return 0;
    // When the time can't be read, the last known value stands, so a sound whose stream died can
    // go on from where it was.
    if (!failed_ && !drained_ && pa_stream_get_time(stream_, &t) == 0) lastPlayed_ = int64_t(t);
    return lastPlayed_;
}

void PulseSoundOutput::onWrite(pa_stream* s, size_t bytes, void* self) {
    auto& me = *static_cast<PulseSoundOutput*>(self);
    while (bytes > 0) {
        const DecodedAudio& audio = *me.sources_[me.source_];
        if (me.nextByte_ >= audio.bytes()) {
            if (me.source_ + 1 >= me.sources_.size()) break;
            ++me.source_;
            me.nextByte_ = 0;
            continue;
        }
        // One request may span two sounds: with 1000 bytes left and 4000 asked for, 1000 come from
        // this source and 3000 from the start of the next.
        const size_t n = std::min(bytes, audio.bytes() - me.nextByte_);
        if (pa_stream_write(s, audio.samples.data() + me.nextByte_, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        me.nextByte_ += n;
        bytes -= n;
    }
    // Draining also starts a tail shorter than the prebuffer, and plays the last bytes out.
    const bool allWritten = me.source_ + 1 >= me.sources_.size() && me.nextByte_ >= me.sources_[me.source_]->bytes();
    if (allWritten && !me.drain_) me.drain_ = pa_stream_drain(s, onDrained, self);
}

void PulseSoundOutput::onDrained(pa_stream*, int success, void* self) {
    auto& me = *static_cast<PulseSoundOutput*>(self);
    if (success) {
        // Rounded up so that converting back to frames reaches the end: one frame at 44100 Hz
        // gives 23 microseconds, which reads as frame 1, where 22 would read as 0.
        me.lastPlayed_ = int64_t((me.totalFrames_ * 1000000 + me.rate_ - 1) / me.rate_);
        me.drained_ = true;
    }
    if (me.drain_) {
        pa_operation_unref(me.drain_);
        me.drain_ = nullptr;
    }
}

void PulseSoundOutput::onState(pa_stream* s, void* self) {
    auto& me = *static_cast<PulseSoundOutput*>(self);
    switch (pa_stream_get_state(s)) {
        // Brings in a volume set while the stream was still connecting.
        case PA_STREAM_READY: me.applyVolume(); break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: me.failed_ = true; break;
        default: break;
    }
}

}  // namespace orlina
