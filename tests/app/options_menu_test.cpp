// The options menu on the doubles: a right click on the main window where no control takes it
// opens it while the loop is held, its rows show the options as they are, and a choice changes
// the option, counts as a change and reaches the options file.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/controls.h"
#include "core/player_options.h"
#include "settings/options_file.h"
#include "tests/app/app_fixture.h"
#include "tests/doubles/sink_list_double.h"

namespace orlina::testing {

namespace {

using Kind = MenuRow::Kind;

// A row as a short text: "Label" with "*" when checked and "~" when greyed; submenus as "Label>"
// and "<".
std::string rowText(const MenuRow& row) {
    // The end of a submenu returns at once, so its label and flags never reach the text.
    if (row.kind == Kind::SubmenuEnd) return "<";
    std::string text = row.label;
    if (row.kind == Kind::Submenu) text += ">";
    // The marks come in a fixed order, checked before greyed: a row that is both reads "Prevent
    // clipping*~", and the expected lists must spell it that way.
    if (row.checked) text += "*";
    if (!row.enabled) text += "~";
    return text;
}

// Drives the menu through the toolkit double: a test sets the answer the menu will get, queues a
// right click and runs a pass. The options and the resume record are shared state reached by
// reference, so they are put back to their defaults around each test.
class OptionsMenu : public PlayerFixture {
protected:
    SinkListDouble sinks;

    void SetUp() override {
        PlayerFixture::SetUp();
        options() = PlayerOptions{};
        resumeRecord() = ResumeRecord{};
    }
    void TearDown() override {
        options() = PlayerOptions{};
        resumeRecord() = ResumeRecord{};
        PlayerFixture::TearDown();
    }
    // Takes the platform the fixture has installed, swaps only its outputs and installs it again,
    // so the other doubles stay. The platform keeps a pointer to the member, which lives as long
    // as the fixture. The name is qualified because the fixture has a member called platform too.
    void withSinks(std::vector<OutputSink> list) {
        sinks.list = std::move(list);
        Platform p = orlina::platform();
        p.outputs = &sinks;
        installPlatform(p);
    }
    void startPlayer() {
        addSong("a.mp3", 30000);
        ::testing::internal::CaptureStderr();
        // What start-up says on stderr is captured and dropped, to keep it out of the test's
        // output.
        startWithSong("a.mp3");
        ::testing::internal::GetCapturedStderr();
        passes(1);
    }
    std::string optionsFile() const { return (root / "config" / "DI3Vavadi" / "options").string(); }
    std::string fileText() const {
        // A file that does not exist reads as an empty string.
        std::ifstream in(optionsFile());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Opens the menu by a right click and answers it with the row of that label (after the
    // row "after", for the two submenus' labels that could repeat); returns the rows shown.
    std::vector<std::string> rightClickChoosing(const std::string& label) {
        // The label is captured by value because the answer stays stored in the toolkit double
        // after this method returns. It is compared with the bare label, without the marks rowText
        // adds; the first match wins, and -1 means that no row was chosen.
        tk().menuAnswer = [label](const std::vector<MenuRow>& rows) {
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].label == label) return static_cast<int>(i);
            return -1;
        };
        // The count from before the click tells a new menu from an older one. If none opened, the
        // result is empty instead of the rows of the last menu.
        const size_t before = tk().menus.size();
        tk().queueWindowRightClick(MainWindow);
        passes(1);
        std::vector<std::string> shown;
        if (tk().menus.size() == before) return shown;
        for (const MenuRow& row : tk().menus.back().second) shown.push_back(rowText(row));
        return shown;
    }
};

TEST_F(OptionsMenu, RowsShowTheOptionsAsTheyAre) {
    withSinks({{"alsa_output.pci.analog-stereo", "Built-in Audio"}, {"usb.dac", "USB DAC"}});
    startPlayer();
    EXPECT_EQ(rightClickChoosing(""),
              (std::vector<std::string>{"ReplayGain>", "Off*", "Track", "Album", "Auto", "<", "Prevent clipping*~",
                                        "Output device>", "System default*", "Built-in Audio", "USB DAC", "<",
                                        "Resume the last song on start", "Notify on song change"}));
    EXPECT_EQ(tk().menus.back().first, MainWindow);

    // The options are set directly here, not through the menu, so the second click shows that the
    // rows are built afresh at each opening. With ReplayGain no longer off, "Prevent clipping"
    // loses its grey mark.
    options().replayGain = ReplayGainMode::Auto;
    options().preventClipping = false;
    // The option holds the sink's name, while the row shows its description: "usb.dac" puts the
    // check on "USB DAC".
    options().outputSink = "usb.dac";
    options().resumeLastSong = true;
    options().notifyOnSongChange = true;
    EXPECT_EQ(rightClickChoosing(""),
              (std::vector<std::string>{"ReplayGain>", "Off", "Track", "Album", "Auto*", "<", "Prevent clipping",
                                        "Output device>", "System default", "Built-in Audio", "USB DAC*", "<",
                                        "Resume the last song on start*", "Notify on song change*"}));
}

TEST_F(OptionsMenu, WithoutTheSoundServersOutputsOnlyTheSystemDefaultIsOffered) {
    startPlayer();
    const auto shown = rightClickChoosing("System default");
    const auto device = std::find(shown.begin(), shown.end(), "Output device>");
    ASSERT_NE(device, shown.end());
    // The range covers the two rows after the submenu's title. The end mark directly after "System
    // default*" shows that no other device is listed.
    EXPECT_EQ(std::vector<std::string>(device + 1, device + 3), (std::vector<std::string>{"System default*", "<"}));
    EXPECT_FALSE(std::filesystem::exists(optionsFile())) << "choosing what is chosen already changes nothing";
}

// The order of the cases matters, as each starts from the options the one before left. Track comes
// before "Prevent clipping", which is greyed while ReplayGain is off, and "System default" comes
// after "USB DAC", since choosing a checked radio item changes nothing. "Notify on song change"
// appears twice to be switched on and off again.
TEST_F(OptionsMenu, EachChoiceChangesItsOptionAndReachesTheFile) {
    withSinks({{"usb.dac", "USB DAC"}});
    startPlayer();
    struct Case {
        const char* choose;
        std::function<bool()> took;
        const char* line;  // in the file afterwards
    } cases[] = {
        {"Track", [] { return options().replayGain == ReplayGainMode::Track; }, "replaygain=track\n"},
        {"Album", [] { return options().replayGain == ReplayGainMode::Album; }, "replaygain=album\n"},
        {"Auto", [] { return options().replayGain == ReplayGainMode::Auto; }, "replaygain=auto\n"},
        {"Prevent clipping", [] { return !options().preventClipping; }, "prevent_clipping=0\n"},
        {"USB DAC", [] { return options().outputSink == "usb.dac"; }, "output_sink=usb.dac\n"},
        {"Resume the last song on start", [] { return options().resumeLastSong; }, "resume=1\n"},
        {"Notify on song change", [] { return options().notifyOnSongChange; }, "notify=1\n"},
        {"System default", [] { return options().outputSink.empty(); }, "output_sink=\n"},
        {"Notify on song change", [] { return !options().notifyOnSongChange; }, "notify=0\n"},
        {"Off", [] { return options().replayGain == ReplayGainMode::Off; }, "replaygain=off\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choose);
        const uint64_t revision = options().revision;
        bool heldWhileOpen = false;
        tk().menuAnswer = [&](const std::vector<MenuRow>& rows) {
            // The answer runs while the menu is open, so this is the moment to see whether the
            // loop is held; after the pass it must be free again.
            heldWhileOpen = HeldLoop::active();
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].label == c.choose) return static_cast<int>(i);
            return -1;
        };
        tk().queueWindowRightClick(MainWindow);
        passes(1);
        EXPECT_TRUE(heldWhileOpen) << "the menu holds the loop as a dialog does";
        EXPECT_FALSE(HeldLoop::active());
        EXPECT_TRUE(c.took());
        EXPECT_GT(options().revision, revision);
        // The line is searched with its newline, so "output_sink=" followed by a name does not
        // pass for the empty choice.
        EXPECT_NE(fileText().find(c.line), std::string::npos) << fileText();
    }
    // The list gathers over all the cases: one entry for "USB DAC", an empty name for "System
    // default", and nothing from the other options.
    EXPECT_EQ(sinks.chosen, (std::vector<std::string>{"usb.dac", ""})) << "the chosen sink is handed on by its name";
}

// The answers are row numbers and rely on the order of the rows: 0 is the ReplayGain title, 1 is
// "Off", checked by default, and 6 is "Prevent clipping", greyed while ReplayGain is off. The last
// case answers one past the final row.
TEST_F(OptionsMenu, NothingChangesWhenNothingNewIsChosen) {
    startPlayer();
    struct Case {
        const char* what;
        std::function<int(const std::vector<MenuRow>&)> answer;
    } cases[] = {
        {"dismissed", [](const std::vector<MenuRow>&) { return -1; }},
        {"a submenu's title", [](const std::vector<MenuRow>&) { return 0; }},
        {"the radio item checked already", [](const std::vector<MenuRow>&) { return 1; }},
        {"the greyed Prevent clipping", [](const std::vector<MenuRow>&) { return 6; }},
        {"a row that is not there", [](const std::vector<MenuRow>& rows) { return static_cast<int>(rows.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayerOptions before = options();
        tk().menuAnswer = c.answer;
        tk().queueWindowRightClick(MainWindow);
        passes(1);
        EXPECT_EQ(options().revision, before.revision);
        EXPECT_TRUE(options().preventClipping);
        // The file is not removed between cases, so a write in one case would fail the later ones
        // too.
        EXPECT_FALSE(std::filesystem::exists(optionsFile()));
    }
}

// Clicks on another window, on a button and on a frame inside the main window must all leave the
// menu closed.
TEST_F(OptionsMenu, OnlyTheMainWindowsOwnRightClickOpensIt) {
    startPlayer();
    tk().queueWindowRightClick(AboutWindow);
    tk().queueControlEvent(PlayButton, EventRightClick);
    tk().queueControlEvent(MainFrame, EventRightClick);
    passes(3);
    EXPECT_TRUE(tk().menus.empty());
}

TEST_F(OptionsMenu, TurningResumeOffForgetsTheKeptSong) {
    startPlayer();
    options().resumeLastSong = true;
    resumeRecord() = {(songs / "a.mp3").string(), songs.string() + "/", 5000};
    // The option is on, so choosing its row switches it off, and the kept record must go with it,
    // both in memory and in the file.
    rightClickChoosing("Resume the last song on start");
    EXPECT_FALSE(options().resumeLastSong);
    EXPECT_EQ(resumeRecord().file, "");
    EXPECT_EQ(fileText().find("resume_file"), std::string::npos) << fileText();
}

}  // namespace
}  // namespace orlina::testing
