// The numbers of the player's windows and of the controls on them.
#pragma once

namespace orlina {

// Windows.
constexpr int MainWindow = 0;
// Windows and controls are numbered separately, so the same number can stand for both: 1 is this
// window and also SystemVolumeFrame. A bare number means nothing without knowing which kind it is.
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
// The numbers have gaps: 16 is not assigned here, nor are 25, 37, 38, 41, 53 and 54.
constexpr int NextButton = 17;
constexpr int PreviousButton = 18;
constexpr int AutoNextCheck = 19;
constexpr int AboutButton = 20;
// Numbering resumes at 23 because 21 and 22 belong to AboutWindow.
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

}  // namespace orlina
