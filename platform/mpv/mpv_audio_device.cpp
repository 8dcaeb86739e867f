#include "platform/mpv/mpv_audio_device.h"

#include <mutex>

namespace orlina {

namespace {

std::mutex sinkMutex;
std::function<std::string()> playbackSink;

}  // namespace

void setMpvPlaybackSink(std::function<std::string()> sinkName) {
    std::lock_guard<std::mutex> lock(sinkMutex);
    playbackSink = std::move(sinkName);
}

std::string mpvAudioDevice() {
    std::string sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex);
        if (playbackSink) sink = playbackSink();
    }
    return sink.empty() ? "auto" : "pulse/" + sink;
}

}  // namespace orlina
