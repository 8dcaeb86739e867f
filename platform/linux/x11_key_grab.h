// Whether another X client has grabbed a key: a desktop's media-key daemon grabs the keys it
// answers on the root window, and the X server tells that to anyone who asks for the same grab.
#pragma once

struct _XDisplay;

namespace orlina {

// Makes the connection ready for keyGrabbedByAnother: the refusal of its own grab is kept on
// that connection instead of reaching the process's error handler (FLTK's or libmpv's). Once
// for each connection, before the first question.
void catchRefusedKeyGrabs(_XDisplay* display);

// True when a press of the keycode, with the modifiers held now, goes to another client's grab on
// the root window. Asks by grabbing that key and those modifiers itself, which the server refuses
// (BadAccess) while another client holds the same grab or one of the key with any modifiers; a
// granted grab is given back at once. A daemon that grabbed only Ctrl+Next does not take a plain
// Next. Two round trips.
bool keyGrabbedByAnother(_XDisplay* display, unsigned keycode);

}  // namespace orlina
