#include "platform/song_engine/song_engine_device.h"

namespace orlina {

SongEngineDevice::SongEngineDevice()
    : owned_(std::make_unique<PulseConnection>("Orlina Player songs")),
      connection_(*owned_),
      songs_([this] { return std::make_shared<song_engine::EngineSong>(connection_); }) {}

SongEngineDevice::SongEngineDevice(PulseConnection& shared, std::function<void()> soundOver)
    : connection_(shared), soundOver_(std::move(soundOver)), songs_([this] {
          return std::make_shared<song_engine::EngineSong>(connection_, &soundOver_);
      }) {}

// The songs' streams need the connection: they go first (the members after it go before it).
SongEngineDevice::~SongEngineDevice() = default;

}  // namespace orlina
