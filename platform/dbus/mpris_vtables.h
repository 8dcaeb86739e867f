// The two MPRIS2 interfaces the player serves, as sd-bus tables. Their handlers take the
// SdbusMediaControlBus as user data and run on its bus thread: they answer from its current
// snapshot and hand requests to it, which queues or refuses them.
#pragma once

#include <systemd/sd-bus.h>

namespace orlina {

constexpr const char* MprisBusName = "org.mpris.MediaPlayer2.orlina";
constexpr const char* MprisObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* MprisRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* MprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

const sd_bus_vtable* mprisRootVtable();
const sd_bus_vtable* mprisPlayerVtable();

}  // namespace orlina
