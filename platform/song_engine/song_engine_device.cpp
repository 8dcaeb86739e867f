#include "platform/song_engine/song_engine_device.h"

namespace orlina {

SongEngineDevice::SongEngineDevice()
    : connection_("orlina", {}),
      songs_([this] { return std::make_shared<song_engine::EngineSong>(connection_); }) {}

}  // namespace orlina
