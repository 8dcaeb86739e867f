// Time texts, the position line, the file line and the texts drawn straight onto the main window.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

std::string formatMs(int64_t ms);
std::string formatSoundFrames(int64_t frames);
std::string formatVbrPosition(int64_t ms);
std::string formatVbrLength();
std::string formatMovieTime(int64_t frames);

void showPosition(int64_t position, double length);
// The volume texts beside their sliders, and the sliders themselves.
void showSongVolume(int64_t n);
void showSystemVolume(int64_t n);
void showMoviePosition(int64_t frame);
void showFileLine(const std::string& path);
void drawBanner(const std::string& text, int font, uint32_t textRgb, uint32_t backRgb);

// The banners of the player, each with its font and colours.
void bannerPaused();       // " PAUSED! "
void bannerStopped();      // " STOPPED! "
void bannerFadeActive();   // " FADEIN ACTIVE "
void bannerFadeEnded();    // "        FILEINFO:       "
void bannerPlay();         // " FileInfo:       "
void bannerResumed();      // " FileInfo:     "

// Rounds a length to the nearest whole number, as every slider maximum and B point does.
int64_t roundLength(double length);

}  // namespace orlina
