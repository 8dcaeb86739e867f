/*
 * Tests the player while its song is a FLAC file, which plays through the sound double and leaves
 * the song channel unused. startFlac() writes two small files, tells the double how many frames
 * they decode to and starts the player with the first. A test then queues control events or moves
 * the sound's position, runs passes so that the player reacts, and checks the sound, the shared
 * player state and the toolkit double. The passes must come before the checks, because events wait
 * in a queue until then.
 */
#include <fstream>

#include "core/controls.h"
#include "playback/device_numbers.h"
#include "tests/app/app_fixture.h"

namespace orlina::testing {

namespace {

class FlacMode : public PlayerFixture {
protected:
    void startFlac(int64_t storedVolume = 30) {
        for (const char* name : {"one.flac", "two.flac"}) {
            std::ofstream(songs / name) << "fLaC";
            // The files hold only a marker, so the lengths come from this table: 7938000 frames
            // are 180 seconds at 44100 a second, 441000 are 10. The expected song lengths show
            // that the first song is looked up by its full path and the next one by its bare name.
            platform.sound.decodable[(songs / name).string()] = 7938000;
            platform.sound.decodable[name] = 441000;
        }
        storeSettings(storedVolume);
        startWithSong("one.flac");
        passes(1);
        // Drop what the start itself caused, so that the tests look only at calls and drawings of
        // their own making.
        platform.sound.calls.clear();
        tk().drawn.clear();
    }
    SoundDouble::Sound& sound() { return platform.sound.sounds.at(SoundNumber); }
};

TEST_F(FlacMode, CommandLineStartPlaysAtTheStoredVolumeInFrames) {
    startFlac();
    EXPECT_EQ(state().flacActive, 1);
    EXPECT_EQ(state().songLength, 7938000.0);
    EXPECT_EQ(sound().volume, 30);
    EXPECT_TRUE(sound().playing);
    EXPECT_EQ(tk().text(VolumeText), "Volume:30");
    EXPECT_TRUE(platform.device.takeCommands().empty()) << "the song channel is not used";
    for (int c : {SpeedSpin, SpeedSlider, ABActiveCheck, RepeatASpin, RepeatBSpin, StepSpin})
        EXPECT_FALSE(tk().enabled(c)) << c;
    for (int c : {PlayButton, StopButton, NextButton, MuteButton}) EXPECT_TRUE(tk().enabled(c)) << c;
}

TEST_F(FlacMode, StopThenPauseResumesFromTheBeginningUntilPlay) {
    startFlac();
    sound().position = 44100;
    tk().queueControlEvent(StopButton);
    passes(1);
    EXPECT_EQ(sound().position, 0);
    EXPECT_EQ(tk().lastDrawnAt(170, 1)->text, " STOPPED! ");
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(platform.sound.calls.back(), "resume");
    EXPECT_EQ(state().stopped, 1);
    tk().queueControlEvent(PauseButton);
    passes(1);
    EXPECT_EQ(platform.sound.calls.back(), "resume") << "still stopped: Pause keeps resuming";
    // Play ends the stopped state, which turns the Pause queued behind it into a real pause.
    tk().queueControlEvent(PlayButton);
    tk().queueControlEvent(PauseButton);
    passes(2);
    EXPECT_EQ(platform.sound.calls.back(), "pause");
    EXPECT_EQ(tk().lastDrawnAt(170, 1)->text, " PAUSED! ");
}

TEST_F(FlacMode, WindingWorksInMillisecondsAndNeverBelowOne) {
    startFlac();
    sound().position = 441;  // 10 ms
    tk().queueControlEvent(RewindButton);
    passes(1);
    EXPECT_EQ(platform.sound.calls.back(), "position 1 ms");
    // 44100 frames are 1000 ms and the press lands on 1500, so forward winds by 500 ms.
    sound().position = 44100;
    tk().queueControlEvent(ForwardButton);
    passes(1);
    EXPECT_EQ(platform.sound.calls.back(), "position 1500 ms");
}

TEST_F(FlacMode, MutedStaysSilentAndUnmuteComesBackAtTheSongVolume) {
    startFlac(30);
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(sound().volume, 0);
    // Muted, the slider and the next file keep the sound silent; the slider sets the volume to
    // return to.
    tk().userSetState(SongVolumeSlider, 45);
    passes(1);
    EXPECT_EQ(sound().volume, 0);
    tk().queueControlEvent(NextButton);
    passes(1);
    EXPECT_EQ(sound().path, "two.flac");
    EXPECT_EQ(sound().volume, 0);
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(sound().volume, 45);
    EXPECT_EQ(tk().text(VolumeText), "Volume:45");
}

TEST_F(FlacMode, NextPlaysTheNextFileThroughTheSameSound) {
    startFlac();
    tk().queueControlEvent(NextButton);
    passes(1);
    EXPECT_EQ(state().currentFile, "two.flac");
    EXPECT_EQ(sound().path, "two.flac");
    EXPECT_EQ(state().songLength, 441000.0);
    EXPECT_EQ(tk().controls.at(PositionSlider).max, 441000);
    EXPECT_EQ(tk().text(InfoText), "File:two.flac");
}

TEST_F(FlacMode, IdlePassShowsThePositionInFramesAt44100PerSecond) {
    startFlac();
    // 48000 / 44100 is 1.09 s, shown as one whole second, while the slider takes the raw frame
    // count.
    sound().position = 48000;
    passes(1);
    EXPECT_EQ(tk().state(PositionSlider), 48000);
    EXPECT_EQ(tk().text(PositionText).substr(0, 17), "Position:00:00:01");
}

}  // namespace
}  // namespace orlina::testing
