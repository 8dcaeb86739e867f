// The fixed numbers of the player: controls, windows, images, events, timers, keys and fonts.
#pragma once

#include <cstdint>

namespace orlina {

// Windows.
constexpr int MainWindow = 0;
constexpr int AboutWindow = 1;
constexpr int MovieWindow = 2;

// Controls of MainWindow.
constexpr int MainFrame = 0;
constexpr int SystemVolumeFrame = 1;
constexpr int InfoText = 2;
constexpr int PositionSlider = 3;
constexpr int SongVolumeSlider = 4;
constexpr int SystemVolumeSlider = 5;
constexpr int PlayButton = 6;
constexpr int PauseButton = 7;
constexpr int StopButton = 8;
constexpr int RewindButton = 9;
constexpr int ForwardButton = 10;
constexpr int LoadMusicButton = 11;
constexpr int PositionText = 12;
constexpr int VolumeText = 13;
constexpr int SystemVolumeText = 14;
constexpr int MuteButton = 15;
constexpr int NextButton = 17;
constexpr int PreviousButton = 18;
constexpr int AutoNextCheck = 19;
constexpr int AboutButton = 20;
constexpr int RepeatCheck = 23;
constexpr int ModeButton = 24;
constexpr int RepeatASpin = 26;
constexpr int RepeatBSpin = 27;
constexpr int RepeatALabel = 28;
constexpr int RepeatBLabel = 29;
constexpr int SongSpeedLabel = 30;
constexpr int SpeedSpin = 31;
constexpr int ABActiveCheck = 32;
constexpr int AdvancedBanner = 33;
constexpr int StepLabel = 34;
constexpr int StepSpin = 35;
constexpr int OnTopButton = 36;
constexpr int RepeatButton = 39;
constexpr int AutoNextButton = 40;
constexpr int FormatBadge = 42;
constexpr int SpeedSlider = 43;
constexpr int LoadMovieButton = 44;
constexpr int PlaylistList = 45;
constexpr int PositionBar = 46;
constexpr int ShuffleCheck = 47;
constexpr int SpecialFrame = 48;
constexpr int CenterCheck = 49;
constexpr int FadeInCheck = 50;
constexpr int FadeOutCheck = 51;
constexpr int XFadeCheck = 52;
constexpr int Screen1Button = 55;
constexpr int Screen2Button = 56;

// Controls of AboutWindow.
constexpr int AboutText = 21;
constexpr int AboutLogo = 22;

// Skin image numbers.
constexpr int ImagePlay = 0;
constexpr int ImagePause = 1;
constexpr int ImageStop = 2;
constexpr int ImageRewind = 3;
constexpr int ImageForward = 4;
constexpr int ImageLoad = 5;
constexpr int ImageMuted = 6;
constexpr int ImageNotMuted = 7;
constexpr int ImageNext = 8;
constexpr int ImageAutoNext = 9;
constexpr int ImageCbr = 10;
constexpr int ImageVbr = 11;
constexpr int ImageAbout = 15;
constexpr int ImageLogo = 16;
constexpr int ImagePrevious = 17;
constexpr int ImageCompact = 19;
constexpr int ImageAdvancedBanner = 20;
constexpr int ImageRepeat = 21;
constexpr int ImageNotOnTop = 22;
constexpr int ImageBolt = 23;
constexpr int ImageLoadMovie = 24;
constexpr int ImageAdvanced = 25;
constexpr int ImageFlac = 26;
constexpr int ImageScreen1 = 27;
constexpr int ImageScreen2 = 28;
constexpr int ImageNoSong = 29;
constexpr int ImageOnTop = 30;
constexpr int SkinImageSlots = 31;

// Event codes and event types.
constexpr int ControlEvent = 13100;
constexpr int TimerEvent = 13110;
constexpr int CloseEvent = 13116;
// Files dropped onto a window; the toolkit's droppedText() holds what was dropped.
constexpr int DropEvent = 13120;
constexpr int EventLeftClick = 0;  // also check box click, list change, slider move
constexpr int EventRightClick = 1;
constexpr int EventDoubleClick = 2;
constexpr int EventSpinUp = 1;
constexpr int EventSpinDown = -1;

// Timers.
constexpr int FadeTimer = 123;
constexpr int FadeTimerPeriodMs = 500;

// Fonts.
constexpr int FontInfo = 1;
constexpr int FontListCount = 5;
constexpr int FontBanner = 10;
constexpr int FontItalic = 512;
constexpr int FontBold = 256;

// Object numbers of the back-ends.
constexpr int64_t ChannelNumber = 1;
constexpr int SoundNumber = 1;
constexpr int MovieNumber = 0;

// Shell folder id of the program-files folder.
constexpr int ProgramFilesFolderId = 38;

// Window style bits, as the Windows constants the layout names.
constexpr uint32_t StyleCaption = 0x00C00000;
constexpr uint32_t StyleSysMenu = 0x00080000;
constexpr uint32_t StyleMinimizeBox = 0x00020000;
constexpr uint32_t StyleSizeBorder = 0x00040000;

// Virtual keys of the keyboard's media keys.
constexpr int VkVolumeMute = 173;
constexpr int VkVolumeDown = 174;
constexpr int VkVolumeUp = 175;
constexpr int VkMediaNextTrack = 176;
constexpr int VkMediaPrevTrack = 177;

// Colours as 0xRRGGBB.
constexpr uint32_t rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
constexpr uint32_t WindowGrey = rgb(240, 240, 240);
constexpr uint32_t Blue = rgb(0, 0, 255);
constexpr uint32_t White = rgb(255, 255, 255);
constexpr uint32_t Red = rgb(255, 0, 0);
constexpr uint32_t Green = rgb(0, 255, 0);
constexpr uint32_t Black = rgb(0, 0, 0);

// Fixed values of the player.
constexpr int64_t MixerUnitsPerPercent = 655;
constexpr int64_t ChannelScaleFactor = 10;
constexpr int64_t PlaylistSlots = 1025;
constexpr int64_t MaxPlaylistEntries = 1024;
constexpr int64_t DefaultWindowX = 400;
constexpr int64_t DefaultWindowY = 440;
constexpr int64_t MinStoredWindowX = 10;

}  // namespace orlina
