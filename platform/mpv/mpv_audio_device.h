// The sink libmpv's players open their sound on: the one the player plays to (its songs and
// FLAC sounds, on the sound server connection of their own), told by a function that main sets
// once before anything plays. A player opened later asks again; one already open keeps its
// output, which the output devices move with the player's other streams.
#pragma once

#include <functional>
#include <string>

namespace orlina {

// `sinkName` answers on any thread, without waiting; empty: the server's default sink.
void setMpvPlaybackSink(std::function<std::string()> sinkName);
// libmpv's `audio-device` value: "pulse/<sink>", or "auto" for the default.
std::string mpvAudioDevice();

}  // namespace orlina
