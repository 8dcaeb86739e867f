/*
 * Drives the volume, fade-in, section and speed features through doubles of the toolkit, device,
 * mixer and keys. A test puts a user action into a double, then either runs passes of the player's
 * loop or calls one duty directly, and compares the commands sent and the player state with what
 * is expected. Reading the commands also empties their list, so a check sees just what was sent
 * since the last read and the order of reads matters. Volume and speed reach the device as ten
 * times the player's value.
 */
#include <algorithm>

#include "app/control_handlers.h"
#include "core/controls.h"
#include "features/fade_in.h"
#include "features/fade_timer.h"
#include "features/section_repeat.h"
#include "features/volume.h"
#include "platform/key_state.h"
#include "platform/toolkit.h"
#include "tests/app/app_fixture.h"
#include "ui/skin_images.h"

namespace orlina::testing {

namespace {

class Features : public PlayerFixture {
protected:
    // The volume goes into the state only after the start, so the start itself does not use it.
    // The closing read throws away the start-up commands, and later checks begin with an empty
    // list.
    void startSong(int64_t volume = 100) {
        addSong("a.mp3", 60000);
        addSong("b.mp3", 60000);
        startWithSong("a.mp3");
        state().songVolume = volume;
        passes(1);
        commands();
    }
    // Cuts a prefix of fixed length, which fits MP3_2 as well because both aliases have five
    // characters. Commands of other kinds are dropped by the same read, so they can't be checked
    // afterwards.
    std::vector<std::string> volumeCommands() {
        std::vector<std::string> out;
        for (auto& c : commands())
            if (c.rfind("SetAudio", 0) == 0) out.push_back(c.substr(std::string("SetAudio MP3_1 volume to ").size()));
        return out;
    }
};

TEST_F(Features, MutedSliderAndVolumeKeySetTheVolumeThatUnmuteReturnsTo) {
    startSong(70);
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(state().muted, 1);
    EXPECT_EQ(tk().text(VolumeText), "Volume:0");
    EXPECT_EQ(tk().controls.at(MuteButton).image, tk().images.at(ImageMuted));
    tk().userSetState(SongVolumeSlider, 40);
    passes(1);
    EXPECT_EQ(state().muted, 1) << "the slider leaves the player muted";
    // The single 0 comes from the mute click itself.
    EXPECT_EQ(volumeCommands(), (std::vector<std::string>{"0"})) << "muted, the slider sends nothing";
    platform.keys.pressedOnce.insert(VkVolumeUp);
    passes(1);
    EXPECT_EQ(state().songVolume, 41);
    EXPECT_TRUE(volumeCommands().empty()) << "muted, the volume key sends nothing";
    tk().queueControlEvent(MuteButton);
    passes(1);
    EXPECT_EQ(state().muted, 0);
    // The slider set 40 and the key added 1, so unmuting sends 41 * 10 = 410.
    EXPECT_EQ(volumeCommands(), (std::vector<std::string>{"410"}));
    EXPECT_EQ(tk().controls.at(MuteButton).image, tk().images.at(ImageNotMuted));
}

TEST_F(Features, VolumeKeysStopAtOneAndAtHundredWithoutSaving) {
    startSong(2);
    for (int i = 0; i < 3; ++i) {
        platform.keys.pressedOnce.insert(VkVolumeDown);
        pollMediaKeys();
    }
    EXPECT_EQ(state().songVolume, 1);
    state().songVolume = 99;
    for (int i = 0; i < 3; ++i) {
        platform.keys.pressedOnce.insert(VkVolumeUp);
        pollMediaKeys();
    }
    EXPECT_EQ(state().songVolume, 100);
    // A key press at the limit still sends the unchanged level: 2 falls to 1 on the first press
    // and 10 goes out three times, and 99 rises to 100 in the same way.
    EXPECT_EQ(volumeCommands(), (std::vector<std::string>{"10", "10", "10", "1000", "1000", "1000"}));
}

TEST_F(Features, SystemVolumeSliderWritesTheMixerAndOutsideChangesAreFollowed) {
    startSong();
    tk().userSetState(SystemVolumeSlider, 100);
    passes(1);
    // One percent is 655 raw units, so 100 gives 65500, and the raw 19650 set next reads back as
    // 30.
    EXPECT_EQ(platform.mixer.writes.back(), 65500u);
    platform.mixer.raw = 655 * 30;
    passes(1);
    EXPECT_EQ(tk().text(SystemVolumeText), "30");
    EXPECT_EQ(tk().state(SystemVolumeSlider), 30);
}

// Fade steps for song volumes 100, 53 and 5: the levels sent and where the fade ends.
TEST_F(Features, FadeInStepsAndEnds) {
    struct Case {
        int64_t volume;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases;
    // The fade starts at 0 and rises by 5 per timer event, sent as 50. A step that would reach or
    // pass the song volume is not sent: for 100 the last is 950, for 53 it is 500 because 55 is
    // too high, and for 5 only the 0 remains.
    std::vector<std::string> to950 = {"0"};
    for (int level = 50; level <= 950; level += 50) to950.push_back(std::to_string(level));
    cases.push_back({100, to950});
    std::vector<std::string> to500 = {"0"};
    for (int level = 50; level <= 500; level += 50) to500.push_back(std::to_string(level));
    cases.push_back({53, to500});
    cases.push_back({5, {"0"}});
    for (const auto& c : cases) {
        // State and toolkit start afresh for each volume, so the fade-in box and timer of the
        // previous case can't carry over.
        resetPlayerState();
        platform.toolkit = ToolkitDouble{};
        startSong(c.volume);
        tk().clickCheckBox(FadeInCheck);
        passes(1);
        // The box alone does not fade the song already playing; the next start does.
        tk().queueControlEvent(NextButton);
        passes(2);
        // A timer event, then an idle pass, as the loop sees them when nothing else happens.
        for (int i = 0; i < 40 && state().fadeInActive; ++i) {
            tk().queueTimer(FadeTimer);
            passes(2);
        }
        EXPECT_EQ(state().fadeInActive, 0) << c.volume;
        auto sent = volumeCommands();
        sent.erase(sent.begin());  // the song volume of the new song, before the fade's 0
        EXPECT_EQ(sent, c.expected) << c.volume;
        EXPECT_EQ(tk().lastDrawnAt(170, 1)->text, "        FILEINFO:       ") << c.volume;
        EXPECT_EQ(tk().timers.count(FadeTimer), 0u);
        std::filesystem::current_path(root);
    }
}

TEST_F(Features, FadeEndsWithoutStepWhenTheSongVolumeDropsToZero) {
    startSong(100);
    armFadeIn();
    state().songVolume = 0;
    commands();
    // Called directly, without a pass, so the empty command list can only be the fade's own doing.
    fadeDuty(ToolkitEvent{TimerEvent, FadeTimer, 0});
    EXPECT_EQ(state().fadeInActive, 0);
    EXPECT_TRUE(volumeCommands().empty());
}

TEST_F(Features, SectionPointCorrections) {
    startSong();
    struct Case {
        int64_t a, b, step;
        // Points are in milliseconds, steps in seconds. In the first row 4500 + 1000 passes B at
        // 5000, so A becomes 5000 - 1000 = 4000; in the third, 9000 - 2000 falls below A at 8000,
        // so B becomes 8000 + 2000 = 10000.
        int control, type;
        int64_t wantA, wantB;
    } cases[] = {
        {4500, 5000, 1, RepeatASpin, EventSpinUp, 4000, 5000},    // beyond B: B - step
        {0, 5000, 1, RepeatASpin, EventSpinDown, 0, 5000},        // not below 0
        {8000, 9000, 2, RepeatBSpin, EventSpinDown, 8000, 10000}, // below A: A + step
        {0, 59500, 1, RepeatBSpin, EventSpinUp, 0, 60000},        // not past the song's end
        {0, 500, 1, RepeatASpin, EventSpinUp, -500, 500},         // B below one step: A goes negative
    };
    for (const auto& c : cases) {
        state().repeatA = c.a;
        state().repeatB = c.b;
        state().stepSeconds = c.step;
        dispatchControlEvent(c.control, c.type);
        EXPECT_EQ(state().repeatA.load(), c.wantA) << c.a << " " << c.b;
        EXPECT_EQ(state().repeatB.load(), c.wantB) << c.a << " " << c.b;
    }
    // This text is left from the fourth row, where B was cut to 60000 ms. The last row writes B
    // straight into the state and spins only A, which does not redraw B's box.
    EXPECT_EQ(tk().text(RepeatBSpin), "00:01:00");
}

TEST_F(Features, StepSpinStaysBetweenOneAndTen) {
    startSong();
    // Twelve clicks are more than the whole range, so the limit is reached from any value between
    // 1 and 10.
    for (int i = 0; i < 12; ++i) dispatchControlEvent(StepSpin, EventSpinUp);
    EXPECT_EQ(state().stepSeconds, 10);
    for (int i = 0; i < 12; ++i) dispatchControlEvent(StepSpin, EventSpinDown);
    EXPECT_EQ(state().stepSeconds, 1);
}

TEST_F(Features, SpeedControlsStayInStepAndReachTheChannel) {
    startSong();
    tk().userSetState(SpeedSlider, 150);
    passes(1);
    EXPECT_EQ(tk().state(SpeedSpin), 150);
    tk().userSetState(SpeedSpin, 0);
    passes(1);
    EXPECT_EQ(tk().state(SpeedSlider), 0);
    auto sent = commands();
    std::vector<std::string> speeds;
    for (auto& c : sent)
        if (c.rfind("set MP3_1 Speed", 0) == 0) speeds.push_back(c);
    // The exact list also shows that copying a value to the other control does not send the speed
    // a second time.
    EXPECT_EQ(speeds, (std::vector<std::string>{"set MP3_1 Speed 1500", "set MP3_1 Speed 0"}));
    tk().queueControlEvent(NextButton);
    passes(1);
    sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "set MP3_1 Speed 0"), sent.end()) << "re-sent on load";
}

TEST_F(Features, ActiveBoxPlaysTheSectionAndTheCheckRepeatsItAtB) {
    startSong();
    state().repeatA = 2000;
    state().repeatB = 4000;
    tk().clickCheckBox(ABActiveCheck);
    passes(1);
    auto sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "play MP3_1 from 2000 to 4000"), sent.end());
    // The section ends at B: the device stops there, and the next passes send it again.
    platform.device.override = [](const std::string& c, std::string& reply) {
        // Both replies are needed to imitate a section that has played out: the device reports
        // stopped, at the position of B.
        if (c == "status MP3_1 mode") reply = "stopped";
        if (c == "status MP3_1 position") reply = "4000";
        return 0;
    };
    passes(1);
    // The section is sent again from a worker that outlives the pass, so the test waits up to
    // about 200 ms for it before reading the commands.
    for (int i = 0; i < 200 && sectionWorkerAlive(); ++i) usleep(1000);
    sent = commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "play MP3_1 from 2000 to 4000"), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "Seek MP3_1 to 0"), sent.end())
        << "the end of a section is not the end of the song";
    EXPECT_EQ(state().stopped, 0);
    tk().clickCheckBox(ABActiveCheck);
    passes(1);
    for (int i = 0; i < 200 && sectionWorkerAlive(); ++i) usleep(1000);
    sent = commands();
    // With the box off, the song plays on without a range; the whole command must match, so a play
    // with from and to would not count.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "play MP3_1"), sent.end());
}

}  // namespace
}  // namespace orlina::testing
