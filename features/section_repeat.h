// A-B repeat (a section of the song played again and again) and the song speed.
#pragma once

namespace orlina {

void onRepeatASpin(int eventType);
void onRepeatBSpin(int eventType);
void onStepSpin(int eventType);
void onABActiveCheck();
void onSpeedSpin();
void onSpeedSlider();

// True while A-B repeat is switched on for a song on the channel and the device took its
// section: the channel stopping is then the end of the section, which the A-B check restarts,
// not the end of the song.
bool sectionRepeatActive();
// Switches A-B repeat off when the song leaves the channel for a FLAC file or a movie: the box
// is unchecked, so that a song loaded afterwards ends, advances and is shown as any other.
void endSectionRepeat();
// The A-B check of every pass: once playback has reached B, a worker sends the section again.
void abCheck();
// Called before the song is stopped: a worker still on its way sends nothing after the stop.
void holdSections();
// Before the player ends: a worker still on its way sends nothing, and is waited for.
void stopSectionWorker();
// Sends the section from A to B on its own thread; at most one is alive.
void sectionWorker();
bool sectionWorkerAlive();

}  // namespace orlina
