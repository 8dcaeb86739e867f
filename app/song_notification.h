// The desktop notification on a song change, when the listener has asked for it in the options.
#pragma once

namespace orlina {

// Once per pass of the main loop, after the media controls: once a song or FLAC file other than
// the one last seen playing has started to play, and the description its tags give has settled,
// hands that description to the desktop notifier. The same song played again is no change.
// Movies are not announced: they are watched in their own window and carry no tags we read.
// Without a notifier, or with the option off, it does nothing and forgets what it had seen, so
// that the song playing when the option is turned on is announced.
void songNotificationDuty();
// Whether a song's notice waits for its description to settle: the duty must run again soon.
bool songNotificationWaiting();

}  // namespace orlina
