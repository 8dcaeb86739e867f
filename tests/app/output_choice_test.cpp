// The output device kept in the options file reaches the sound server's outputs at start-up,
// before the song on the command line is opened, and nothing is chosen when none is kept.
#include <filesystem>
#include <fstream>

#include "core/player_options.h"
#include "tests/app/app_fixture.h"
#include "tests/doubles/sink_list_double.h"

namespace orlina::testing {

namespace {

class StoredOutput : public PlayerFixture {
protected:
    SinkListDouble sinks;

    void SetUp() override {
        PlayerFixture::SetUp();
        options() = PlayerOptions{};
        Platform p = orlina::platform();
        p.outputs = &sinks;
        installPlatform(p);
    }
    void TearDown() override {
        options() = PlayerOptions{};
        PlayerFixture::TearDown();
    }
    void storeOptions(const std::string& text) {
        std::filesystem::create_directories(root / "config" / "DI3Vavadi");
        std::ofstream(root / "config" / "DI3Vavadi" / "options") << text;
    }
};

TEST_F(StoredOutput, TheKeptSinkIsChosenBeforeTheSongOpensAndNoneWithoutOne) {
    struct Case {
        const char* file;  // null: no options file
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {nullptr, {}},
        {"replaygain=off\n", {}},
        {"output_sink=\n", {}},
        {"output_sink=alsa_output.usb-DAC.analog-stereo\nresume=0\n", {"alsa_output.usb-DAC.analog-stereo"}},
    };
    addSong("a.mp3", 30000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no options file");
        std::filesystem::remove(root / "config" / "DI3Vavadi" / "options");
        if (c.file) storeOptions(c.file);
        sinks.chosen.clear();
        platform.device.takeCommands();
        ::testing::internal::CaptureStderr();
        startWithSong("a.mp3");
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(sinks.chosen, c.chosen);
        passes(1);
        EXPECT_EQ(sinks.chosen, c.chosen) << "a pass hands on nothing more";
    }
}

}  // namespace

}  // namespace orlina::testing
