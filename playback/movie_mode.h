// Movie mode: one movie (number 0) shown in MovieWindow, with the main window as its remote control.
#pragma once

#include <string>

namespace orlina {

// LoadMovieButton: asks for a movie and loads it as loadMovieFile does.
void loadMovie();
// Loads and plays a movie as the load button does once a path is known (a movie named on the
// command line comes here). A file that cannot be loaded shows the "Error" box, changes nothing
// else and gives false.
bool loadMovieFile(const std::string& path);
// Whether a path ends in one of the endings the Load Movie dialog offers under "Movie files"
// (.avi, .mpg, .asf, .wmv, .vob), in any letter case.
bool hasMovieEnding(const std::string& path);

void openMovieWindow();
// Titles MovieWindow with the path and picture size, puts it above the main window's old place,
// and moves the main window to the bottom centre of the primary monitor.
void placeMovieWindows();
// Opens the window out from its top-left corner in steps of 5 pixels to the movie's width.
void growMovieWindow(int window);

// Main-loop duties: the notice in the first pass after a load, the position in every idle pass
// of movie mode, and the picture fitted to MovieWindow in every idle pass of any mode.
void showMovieNotice();
void showMoviePositionTick();
void fitMovieToWindow();

// The movie blocks of the control handlers; each acts only in movie mode. The Play block draws
// its banner and clears `stopped` itself.
void moviePlayButton();
void moviePauseButton();
void moviePositionSlider();
void movieSongVolumeSlider();

// Loading a song ends movie mode: the movie is stopped and freed before its window closes.
void endMovieMode();

}  // namespace orlina
