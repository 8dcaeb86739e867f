/*
 * Plays one movie in a window of its own and lets the main window's controls steer it.
 * loadMovieFile does the setup in a fixed order: load the file, silence the song channel, open the
 * window, place and grow it, then play into its handle. From then on movieActive is what the
 * button, slider and tick handlers test before they act, until endMovieMode clears it. The
 * position slider runs from 0 to movieLength, and its value is passed to seek as it is.
 */
#include "playback/movie_mode.h"

#include <algorithm>
#include <cmath>

#include "core/controls.h"
#include "core/paths.h"
#include "core/player_state.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "settings/settings_file.h"
#include "ui/display_format.h"

namespace orlina {

namespace {

constexpr const char* MovieDialogTitle = "Choose the movie to play";
// hasMovieEnding reads its endings from the first group, so a pattern added there counts for the
// dialog and for that test alike. Each pattern must stay one star followed by the ending, parted
// by semicolons.
constexpr const char* MovieDialogFilter = "Movie files|*.avi;*.mpg;*.asf;*.wmv;*.vob|All Files|*.*";
constexpr const char* MovieNotice =
    "Korvane Orlina Player is now in Movie Modus.\r"
    "The Movie Modus is still experimental.\r"
    "If you find any bugs, please contact me\r"
    "Not all Buttons are working in Movie Modus at the Moment.";

// showMovieNotice applies both lists; a control in neither keeps the state it had.
constexpr int MovieModeEnabled[] = {PlayButton, SongVolumeSlider, PositionSlider, PauseButton, SystemVolumeSlider};
constexpr int MovieModeDisabled[] = {StopButton, ForwardButton, MuteButton,    RewindButton, RepeatCheck,
                                     NextButton, SpeedSpin,     SpeedSlider, ABActiveCheck};

constexpr int GrowStep = 5;
constexpr int MovieWindowGap = 40;
// Distance from the bottom of the desktop up to the main window's top edge, not to its bottom
// edge.
constexpr int MainWindowBottomGap = 250;
constexpr int AdvancedBottomGap = 350;

}  // namespace

// An empty answer means the dialog was cancelled; movieFile is then empty too, and nothing is
// loaded or stopped.
void loadMovie() {
    PlayerState& s = state();
    writePendingSettings();  // the dialog holds the loop
    {
        // The block ends this hold with the dialog, before loadMovieFile, which makes a hold of
        // its own when it has to show an error.
        HeldLoop held("the file dialog");
        s.movieFile = toolkit().openFileDialog(MovieDialogTitle, "", MovieDialogFilter, 0);
    }
    if (s.movieFile.empty()) return;
    loadMovieFile(s.movieFile);
}

bool hasMovieEnding(const std::string& path) {
    // The endings are read from the dialog's own filter: "Movie files|*.avi;*.mpg;...|...".
    const std::string filter = MovieDialogFilter;
    // Skips the group's name and its bar, then takes the text up to the next bar. The "*.*" group
    // is left out, as its ending would be compared letter by letter.
    const size_t first = filter.find('|') + 1;
    const std::string patterns = filter.substr(first, filter.find('|', first) - first);
    size_t start = 0;
    // In the first round start is 0 and end is 5, which gives ".avi", and start moves on to 6. The
    // last pattern has no semicolon, so end becomes the size of the text and the next start lies
    // past it, ending the loop.
    while (start < patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string ending = patterns.substr(start + 1, end - start - 1);  // "*.avi" -> ".avi"
        // A name that is only the ending (".avi") is no movie.
        if (path.size() > ending.size() && endsWithIgnoringCase(path, ending)) return true;
        start = end + 1;
    }
    return false;
}

// Returns false after telling the user when the file cannot be loaded. The song channel is touched
// only after a successful load, so a failure leaves the song as it was.
bool loadMovieFile(const std::string& path) {
    PlayerState& s = state();
    s.movieFile = path;
    if (!movieFacility().load(MovieNumber, s.movieFile)) {
        writePendingSettings();  // the message box holds the loop
        HeldLoop held("the message box");
        toolkit().messageBox("Error", "Can't load the movie...");
        return false;
    }
    if (s.musicActive) {
        channel::stop(ChannelNumber);
        channel::close(ChannelNumber);
        s.musicActive = 0;
    }
    s.movieLength = movieFacility().length(MovieNumber);
    s.movieActive = 1;
    // Lets showMovieNotice run once more for this movie.
    s.movieNoticeShown = 0;
    openMovieWindow();
    s.movieInfo = movieFacility().frameRate(MovieNumber);
    // A frame rate reported as 0 is stored as 1, so movieInfo is not 0 once a movie is loaded.
    if (s.movieInfo == 0) s.movieInfo = 1;
    toolkit().setMaximum(PositionSlider, s.movieLength);
    toolkit().setState(PositionSlider, 0);
    // Placing comes before growing, because growMovieWindow keeps the corner that is set here.
    placeMovieWindows();
    growMovieWindow(MovieWindow);
    movieFacility().play(MovieNumber, toolkit().windowHandle(MovieWindow));
    toolkit().setWindowTitle(MainWindow, MovieModeTitle);
    return true;
}

// The size of 1 by 1 is only a start; placeMovieWindows gives the window the movie's size.
void openMovieWindow() {
    toolkit().openWindow(MovieWindow, 1, 1, 1, 1, "Movie", StyleCaption | StyleSysMenu | StyleSizeBorder);
    toolkit().setSmartRefresh(MovieWindow, true);
}

// Centres both windows on the primary monitor, the movie above the main window. With a 1920x1080
// desktop, a 640x480 movie and the main window's top at 700, the movie goes to x 640, y 180 and
// the main window's top to 830. With that top at 300 the movie's y would be -220, so it is held at
// 1.
void placeMovieWindows() {
    if (!movieFacility().exists(MovieNumber)) return;
    Toolkit& tk = toolkit();
    const int mainWidth = tk.windowWidth(MainWindow);
    const int mainTop = tk.windowY(MainWindow);
    const MonitorRect desktop = tk.monitor(0);
    const int mw = movieFacility().width(MovieNumber);
    const int mh = movieFacility().height(MovieNumber);

    tk.repaintWindow(MovieWindow);
    tk.setWindowTitle(MovieWindow,
                      state().movieFile + " (" + std::to_string(mw) + "X" + std::to_string(mh) + ")");
    // The movie window takes its top from where the main window is now, before that one moves.
    tk.resizeWindow(MovieWindow, desktop.width / 2 - mw / 2, std::max(mainTop - mh - MovieWindowGap, 1), mw, mh);
    const int bottomGap = state().advancedMode ? AdvancedBottomGap : MainWindowBottomGap;
    tk.resizeWindow(MainWindow, desktop.width / 2 - mainWidth / 2, desktop.height - bottomGap, KeepValue, KeepValue);
}

// Opens the window out from its top-left corner in the movie's proportions. A width or height of
// zero or less returns early, which also keeps the ratio from dividing by zero.
void growMovieWindow(int window) {
    if (!movieFacility().exists(MovieNumber)) return;
    const int mw = movieFacility().width(MovieNumber);
    const int mh = movieFacility().height(MovieNumber);
    if (mw <= 0 || mh <= 0) return;
    const int left = toolkit().windowX(window);
    const int top = toolkit().windowY(window);
    // Single precision on purpose: it decides how a height of exactly .5 rounds.
    const float ratio = static_cast<float>(mw) / static_cast<float>(mh);
    // Widths run 1, 6, 11 and so on without passing the movie's width: for 640x480 the last step
    // is 636 by 477.
    for (int w = 1; w <= mw; w += GrowStep)
        toolkit().resizeWindow(window, left, top, w, static_cast<int>(std::lround(static_cast<float>(w) / ratio)));
}

// Fits the picture to the client area the window has now, so it has to be called again after the
// window changes size.
void fitMovieToWindow() {
    Toolkit& tk = toolkit();
    if (!tk.windowExists(MovieWindow)) return;
    movieFacility().resize(MovieNumber, 1, 1, tk.windowWidth(MovieWindow), tk.windowHeight(MovieWindow));
}

// Can be called over and over: the flag lets the text and the control states be set once per
// movie, so later changes to them are not overwritten.
void showMovieNotice() {
    PlayerState& s = state();
    if (!s.movieActive || s.movieNoticeShown) return;
    toolkit().setText(InfoText, MovieNotice);
    for (int control : MovieModeEnabled) toolkit().setEnabled(control, true);
    for (int control : MovieModeDisabled) toolkit().setEnabled(control, false);
    s.movieNoticeShown = 1;
}

void showMoviePositionTick() {
    const PlayerState& s = state();
    if (!s.movieActive || s.movieLength <= 0) return;
    // The position line moves the slider too, so both show the one reading.
    showMoviePosition(movieFacility().status(MovieNumber));
}

void moviePlayButton() {
    if (!state().movieActive) return;
    movieFacility().play(MovieNumber, toolkit().windowHandle(MovieWindow));
    bannerPlay();
    state().stopped = 0;
}

// A status above 0 counts as playing and -1 as paused. With other values neither the movie nor the
// banner changes.
void moviePauseButton() {
    if (!state().movieActive || !movieFacility().exists(MovieNumber)) return;
    const int64_t status = movieFacility().status(MovieNumber);
    if (status > 0) {
        movieFacility().pause(MovieNumber);
        bannerPaused();
    } else if (status == -1) {
        movieFacility().resume(MovieNumber);
        bannerResumed();
    }
}

void moviePositionSlider() {
    PlayerState& s = state();
    if (!s.movieActive) return;
    s.movieSeekFrame = toolkit().state(PositionSlider);
    movieFacility().seek(MovieNumber, s.movieSeekFrame);
}

// Only the value handed to the movie is cut to 0..100. The slider's own value also becomes
// songVolume, so a song played later takes over the volume chosen here.
void movieSongVolumeSlider() {
    PlayerState& s = state();
    if (!s.movieActive) return;
    s.movieVolume = toolkit().state(SongVolumeSlider);
    movieFacility().setAudio(MovieNumber, static_cast<int>(std::clamp<int64_t>(s.movieVolume, 0, 100)), 0);
    showSongVolume(s.movieVolume);
    s.songVolume = s.movieVolume;
    saveSettings();
}

// The movie is stopped and freed before its window closes, as it was playing into that window's
// handle. Clearing movieActive turns the handlers above into no-ops.
void endMovieMode() {
    movieFacility().stop(MovieNumber);
    movieFacility().free(MovieNumber);
    toolkit().closeWindow(MovieWindow);
    state().movieActive = 0;
}

}  // namespace orlina
