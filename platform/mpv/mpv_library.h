// libmpv, opened at run time instead of linked. libmpv brings some two hundred shared libraries
// (the codecs and everything they use); loading them takes longer than building the window and
// costs most of the player's memory, and a player that plays only FLAC files, or nothing yet,
// needs none of them.
//
// mpv_library.cpp defines the mpv_* functions of <mpv/client.h> that the player calls, each
// forwarding to libmpv once it is loaded, so the song and movie code call libmpv as usual. The
// first call of any of them waits for the load (started earlier by startLoading, or by that call
// itself). When libmpv cannot be loaded, standard error says so once and the functions fail as
// libmpv would: mpv_create gives no handle, so every song and movie fails to open.
// A new mpv_* call in the player needs a line in the table of mpv_library.cpp.
//
// Calls: both optional.
//   startLoading  begins the load on a thread of its own and returns at once; call it early when a
//                 song or movie is sure to follow. Calling it again does nothing.
//   loaded        waits for the load (starting it if needed) and says whether libmpv is usable.
// The library's file name is "libmpv.so.2", or "libmpv.so" when that is missing; the environment
// variable ORLINA_MPV_LIBRARY names another file instead.
#pragma once

namespace orlina::mpv_library {

void startLoading();
bool loaded();

}  // namespace orlina::mpv_library
