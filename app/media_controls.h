// The desktop's media controls: requests from the media control bus act through the same
// handlers as the window's controls and keys, and the bus hears what the player does.
#pragma once

namespace orlina {

// Once per pass of the main loop, right after the media keys: tells the bus the player's
// current values, then carries out what was asked since the last pass. Without a bus it does
// nothing.
void mediaControlsDuty();

}  // namespace orlina
