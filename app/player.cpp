#include "app/player.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "app/file_drop.h"
#include "app/load_dialog.h"
#include "app/main_loop.h"
#include "app/resume.h"
#include "app/track_loader.h"
#include "core/controls.h"
#include "core/limits.h"
#include "core/paths.h"
#include "core/player_state.h"
#include "core/texts.h"
#include "features/section_repeat.h"
#include "features/volume.h"
#include "media/id3v1_tag.h"
#include "platform/platform.h"
#include "platform/shell_folder_id.h"
#include "playback/device_numbers.h"
#include "playback/flac_mode.h"
#include "playback/media_channel.h"
#include "playback/movie_mode.h"
#include "playlist/playlist.h"
#include "settings/options_file.h"
#include "settings/settings_file.h"
#include "ui/display_format.h"
#include "ui/format_badge.h"
#include "ui/main_window.h"
#include "ui/skin_images.h"

namespace orlina {

namespace {

constexpr const char* MutexName = "orlina";
constexpr const char* ActivateMessageName = "WM_ACTIVATEOLDINST_PB";

bool isMovieEnding(const std::string& e) { return e == ".mpg" || e == ".avi" || e == ".wmv" || e == ".mov"; }
bool isSongEnding(const std::string& e) { return e == ".mp3" || e == ".wav" || e == ".aif" || e == ".ogg"; }

// A path given on the command line, made absolute: the working folder changes to the song's
// folder right after, and the song must still be found by its path.
std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string cwd = workingFolder();
    std::string rest = path.rfind("./", 0) == 0 ? path.substr(2) : path;
    return cwd + rest;
}

void releaseToolkitObjects() {
    soundFacility().freeAll();
    movieFacility().freeAll();
    for (int window : {MovieWindow, AboutWindow, MainWindow}) toolkit().closeWindow(window);
}

// The song volume of a player that has no settings to read yet: full, so that a first start with
// a song is heard. The first record stores it; a volume read from a file is kept as it is, 0 too.
constexpr int64_t FirstRunSongVolume = 100;

void readOrCreateSettings() {
    PlayerState& s = state();
    s.programFilesFolder = getShellFolder(ProgramFilesFolderId);
    s.settingsFolder = s.programFilesFolder + "/DI3Vavadi/";
    int64_t size = pathSize(s.settingsFolder);
    // A folder without its file (the file removed to start afresh) is a first run too.
    if (size == -2 && pathSize(s.settingsFolder + SettingsFileName) != -1) {
        loadSettings();
        return;
    }
    s.songVolume = FirstRunSongVolume;
    if (size < 0) createSettings();
}

bool resumed = false;  // start-up opened the song kept for resuming

void classifyCommandLine(const std::string& argument) {
    PlayerState& s = state();
    resumed = false;
    s.commandLineFile = absolutePath(argument);
    // A file on the command line always wins over the song kept for resuming.
    if (s.commandLineFile.empty()) {
        resumed = openResumedSong();
        return;
    }
    s.extension = lowerEnding(s.commandLineFile);
    if (isMovieEnding(s.extension)) {
        s.movieActive = 1;
    } else if (s.extension == "flac") {
        flacCommandLineStart(s.commandLineFile);
    } else if (isSongEnding(s.extension)) {
        s.musicActive = 1;
        s.currentFile = s.commandLineFile;
        loadTrack(LoadSite::CommandLine);
    }
}

void firstControlStates() {
    PlayerState& s = state();
    Toolkit& tk = toolkit();
    tk.setState(SpeedSlider, 100);
    tk.setText(SpeedSpin, "100");
    tk.setState(StepSpin, 1);
    tk.setText(StepSpin, "1");
    tk.setMaximum(PositionSlider, roundLength(s.songLength));
    tk.setMaximum(PositionBar, roundLength(s.songLength));
    tk.setImage(FormatBadge, skinImage(ImageNoSong));
    s.repeatA = 0;
    if (s.musicActive == 1) {
        s.repeatB = roundLength(s.songLength);
        tk.setMaximum(RepeatBSpin, s.repeatB);
        tk.setMaximum(RepeatASpin, roundLength(s.songLength - 1));
        tk.setText(RepeatBSpin, formatMs(s.repeatB));
    } else {
        s.repeatB = 0;
        tk.setMaximum(RepeatBSpin, 0);
        tk.setMaximum(RepeatASpin, 0);
        tk.setText(RepeatBSpin, formatMs(0));
    }
    tk.setText(RepeatASpin, formatMs(0));
    tk.setState(AutoNextCheck, s.autoNext == 1 ? 1 : 0);
    showFileLine(s.currentFile);
    s.tagTitle = readTagField("titel", s.currentFile);
    tk.setWindowTitle(MainWindow, s.tagTitle.empty() ? PlainTitle : PlayingTitlePrefix + s.tagTitle);
    s.quitRequested = 0;
    showSongVolume(s.musicActive == 1 || s.flacActive == 1 ? s.songVolume : 100);
    s.systemVolume = static_cast<int64_t>(std::floor(static_cast<double>(mixerGetVolume()) / 655.0));
    showSystemVolume(s.systemVolume);
    if (s.musicActive == 1) {
        updateFormatBadge();
        buildPlaylist(s.currentFile);
        locateCurrentEntry(s.currentFile);
        tk.setState(PlaylistList, s.currentIndex - 1);
    }
}

}  // namespace

std::string getShellFolder(int folderId) { return shellFolders().folderPath(folderId); }

int64_t instanceCallback(int, int64_t message, int64_t, int64_t) {
    if (message != state().activateMessage) return ToolkitGoOn;
    // A newer instance takes over. This runs inside the toolkit's dispatching, in the middle of
    // any step: ending here would leave the song device and the A-B worker running while the
    // process goes. The loop (or the About box's wait) ends after this pass instead, and the
    // shutdown releases everything in order; the newer instance waits for that.
    state().quitRequested = 1;
    // A message box or file dialog open now would hold the loop until the listener answers it:
    // it is answered as cancelled, and the handler that opened it returns into this pass.
    toolkit().closeDialogs();
    return ToolkitGoOn;
}

bool startUp(const std::string& commandLineArgument) {
    PlayerState& s = state();
    prepareSkinsAndFonts();
    s.currentIndex = 1;
    s.autoNext = 0;
    s.shuffleEnabled = 0;
    s.activateMessage = toolkit().registerMessage(ActivateMessageName);
    const InstanceLock::Claim claim = instanceLock().create(MutexName);
    // Never two instances, and never one without the lock: when the lock cannot be had, or the
    // running instance cannot be reached or does not end, this one does not start.
    if (claim == InstanceLock::Claim::Unavailable) return false;
    s.instanceMutex = 1;
    if (claim == InstanceLock::Claim::HeldByOther) {
        if (!instanceLock().broadcast(ActivateMessageName)) return false;
        clock().sleepMs(100);
    }
    s.musicActive = 0;
    s.stepSeconds = 1;
    readOrCreateSettings();
    loadOptions();
    if (s.windowX < MinStoredWindowX) {
        s.windowX = DefaultWindowX;
        s.windowY = DefaultWindowY;
    }
    toolkit().setWindowCallback(instanceCallback);
    toolkit().setDropFilter(takesDrop);
    classifyCommandLine(commandLineArgument);
    std::string folder = folderPart(s.currentFile);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // A folder that cannot be entered leaves the working folder as it is.
    }
    buildMainWindow();
    firstControlStates();
    if (resumed) showResumedSong();
    // A movie named on the command line is loaded and played as the Load Movie button does.
    if (s.movieActive && !s.commandLineFile.empty() && isMovieEnding(s.extension)) {
        if (!loadMovieFile(s.commandLineFile)) s.movieActive = 0;
    }
    return true;
}

void shutDown() {
    // The A-B worker first: it sends to the song device, which is stopped and closed next.
    stopSectionWorker();
    keepSongForResume();
    if (state().musicActive) {
        channel::stop(ChannelNumber);
        channel::close(ChannelNumber);
    }
    writePendingSettings();
    syncSettings();
    releaseToolkitObjects();
}

int runPlayer(const std::string& commandLineArgument) {
    if (!startUp(commandLineArgument)) {
        const std::string why = instanceLock().problem();
        if (!state().instanceMutex) {
            std::fprintf(stderr, "orlina-player: the single-instance lock cannot be taken: %s; this one does not start.\n",
                         why.c_str());
        } else {
            std::fprintf(stderr,
                         "orlina-player: another instance of the player is running but did not make way for this one "
                         "(%s); this one does not start.\n",
                         why.empty() ? "it does not answer, or did not end in time" : why.c_str());
        }
        return 1;
    }
    while (runPass()) {
    }
    shutDown();
    return 0;
}

}  // namespace orlina
