// The real player on a session bus of the test's own, under X and PulseAudio (tests/harness.sh),
// driven by playerctl as a desktop panel would: songs change, pause and resume, the metadata
// names the song, and the volume follows the window's slider both ways.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/controls.h"
#include "tests/fixtures/private_bus.h"
#include "tests/fixtures/scratch_folder.h"

#ifndef ORLINA_PLAYER_BINARY
#error "ORLINA_PLAYER_BINARY names the player binary under test"
#endif

namespace orlina::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Song {
    const char* name;
    int hertz;
    const char* title;  // ID3v1 bytes
    const char* shown;  // the title as UTF-8
};
const Song Songs[] = {
    {"a.mp3", 440, "Alpha Tone", "Alpha Tone"},
    {"b.mp3", 660, "Bravo Tone", "Bravo Tone"},
    {"c.mp3", 880, "Caf\xE9 Tone", "Caf\xC3\xA9 Tone"},  // Windows-1252 in the tag
};
constexpr int SongSeconds = 30;

// Runs a command to its end; its standard output and error, and its exit code.
std::pair<int, std::string> run(const std::vector<std::string>& argv) {
    Child child(argv, true);
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!child.finished() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    child.stop();
    return {child.exitCode(), child.output()};
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Waits up to `seconds` for the condition; true when it came.
bool waitFor(const std::function<bool()>& condition, int seconds = 15) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void requireTools(const std::vector<std::string>& tools) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run the test through tests/harness.sh";
    for (const auto& tool : tools)
        ASSERT_EQ(run({"sh", "-c", "command -v " + tool}).first, 0) << tool << " is missing (tools/install-deps.sh test)";
}

class MprisPlayerTest : public ::testing::Test {
protected:
    orlina::testing::ScratchFolder scratch;
    fs::path dir;
    fs::path trace;

    void SetUp() override {
        requireTools({"sox", "lame", "playerctl", "xdotool", "xwininfo", "dbus-daemon", "busctl"});
        dir = scratch.path();
        trace = dir / "trace.txt";
    }

    // Three songs of their own tone, each with an ID3v1 title appended by hand.
    void makeSongs() {
        fs::create_directories(dir / "songs");
        for (const Song& s : Songs) {
            fs::path wav = dir / (std::string(s.name) + ".wav"), mp3 = dir / "songs" / s.name;
            ASSERT_EQ(run({"sox", "-n", "-r", "44100", "-c", "1", wav.string(), "synth", std::to_string(SongSeconds),
                           "sine", std::to_string(s.hertz), "vol", "0.3"})
                          .first,
                      0);
            ASSERT_EQ(run({"lame", "--quiet", "-b", "32", wav.string(), mp3.string()}).first, 0);
            std::string tag(128, '\0');
            tag.replace(0, 3, "TAG");
            tag.replace(3, std::strlen(s.title), s.title);
            std::ofstream(mp3, std::ios::binary | std::ios::app) << tag;
            fs::remove(wav);
        }
    }

    std::string playerctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"playerctl", "-p", "orlina"};
        argv.insert(argv.end(), args.begin(), args.end());
        return trimmed(run(argv).second);
    }
    std::string title() { return playerctl({"metadata", "xesam:title"}); }
    std::string windowName() {
        std::string id = trimmed(run({"xdotool", "search", "--name", "^(Playing: |Korvane Orlina Player)"}).second);
        id = id.substr(0, id.find('\n'));
        return id.empty() ? "" : trimmed(run({"xdotool", "getwindowname", id}).second);
    }
    static std::string shownTitleOf(const std::string& tag) {
        for (const Song& s : Songs)
            if (tag == s.shown) return s.shown;
        return "";
    }
};

TEST_F(MprisPlayerTest, DesktopControlsDriveTheRealPlayer) {
    makeSongs();
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    setenv("ORLINA_TRACE", trace.c_str(), 1);
    Child player({ORLINA_PLAYER_BINARY, (dir / "songs" / "a.mp3").string()}, true);
    unsetenv("ORLINA_TRACE");

    ASSERT_TRUE(waitFor([&] { return playerctl({"status"}) == "Playing"; }))
        << "the player did not appear on the bus as playing; its output:\n" << (player.finished(), player.output());

    // The metadata of the song named on the command line.
    std::string meta = playerctl({"metadata", "--format", "{{xesam:title}}|{{mpris:length}}|{{xesam:url}}|{{mpris:trackid}}"});
    std::vector<std::string> parts;
    std::stringstream fields(meta);
    for (std::string f; std::getline(fields, f, '|');) parts.push_back(f);
    ASSERT_EQ(parts.size(), 4u) << meta;
    EXPECT_EQ(parts[0], "Alpha Tone");
    const double lengthSeconds = std::atof(parts[1].c_str()) / 1e6;
    EXPECT_GT(lengthSeconds, SongSeconds - 0.3) << meta;
    EXPECT_LT(lengthSeconds, SongSeconds + 0.3) << meta;
    EXPECT_EQ(parts[2], "file://" + (dir / "songs" / "a.mp3").string());
    // playerctl prints an object path in single quotes.
    EXPECT_EQ(parts[3].rfind("'/org/mpris/MediaPlayer2/orlina/track/", 0), 0u) << meta;
    EXPECT_EQ(windowName(), "Playing: Alpha Tone");

    // Next twice and previous once go through all three songs, each shown in the window title.
    std::set<std::string> seen{"Alpha Tone"};
    std::vector<std::string> order{"Alpha Tone"};
    for (const char* step : {"next", "next", "previous"}) {
        const std::string before = order.back();
        playerctl({step});
        ASSERT_TRUE(waitFor([&] { return title() != before && !shownTitleOf(title()).empty(); })) << step;
        const std::string now = title();
        order.push_back(now);
        seen.insert(now);
        EXPECT_TRUE(waitFor([&] { return windowName() == "Playing: " + now; })) << windowName() << " for " << now;
    }
    EXPECT_EQ(seen.size(), 3u) << "next, next and previous reach every song";
    EXPECT_EQ(order[3], order[1]) << "previous returns to the song before";
    EXPECT_EQ(playerctl({"status"}), "Playing");

    // Play-pause pauses and resumes the song on the media channel.
    playerctl({"play-pause"});
    EXPECT_TRUE(waitFor([&] { return playerctl({"status"}) == "Paused"; }));
    EXPECT_NE(readFile(trace).find("device pause MP3_1"), std::string::npos);
    playerctl({"play-pause"});
    EXPECT_TRUE(waitFor([&] { return playerctl({"status"}) == "Playing"; }));

    // Volume through the bus moves the window's slider, sets the channel and is saved.
    playerctl({"volume", "0.4"});
    EXPECT_TRUE(waitFor([&] { return readFile(trace).find("device SetAudio MP3_1 volume to 400") != std::string::npos; }));
    EXPECT_NE(readFile(trace).find("state 4 40\n"), std::string::npos) << "SongVolumeSlider at 40";
    EXPECT_EQ(std::atof(playerctl({"volume"}).c_str()), 0.4);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(waitFor([&] {
        std::string settings = readFile(fs::path(config) / "DI3Vavadi" / "DI3Vavadi.ini");
        return !settings.empty() && settings[0] == 40;
    })) << "the song volume is saved";

    // And the other way: a click at the bottom of the window's slider turns the volume down.
    std::string id = trimmed(run({"xdotool", "search", "--name", "^Playing: "}).second);
    id = id.substr(0, id.find('\n'));
    std::string info = run({"xwininfo", "-id", id}).second;
    auto number = [&](const std::string& label) {
        size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
    };
    const int x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
    ASSERT_GE(x, 0) << info;
    // SongVolumeSlider: 20 x 75 at (400, 40), its minimum at the bottom.
    run({"xdotool", "mousemove", std::to_string(x + 410), std::to_string(y + 40 + 73), "click", "1"});
    double low = 1.0;
    EXPECT_TRUE(waitFor([&] {
        low = std::atof(playerctl({"volume"}).c_str());
        return low <= 0.1;
    })) << "the bus follows the slider; volume " << low;

    // Quit through the bus ends the player.
    run({"busctl", "--user", "call", "org.mpris.MediaPlayer2.orlina", "/org/mpris/MediaPlayer2",
         "org.mpris.MediaPlayer2", "Quit"});
    EXPECT_TRUE(waitFor([&] { return player.finished(); })) << "the player did not end on Quit";
    EXPECT_EQ(player.exitCode(), 0);
}

TEST_F(MprisPlayerTest, WithoutASessionBusThePlayerSaysSoOnceAndPlays) {
    makeSongs();
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    Child player({ORLINA_PLAYER_BINARY, (dir / "songs" / "a.mp3").string()}, true);
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");

    EXPECT_TRUE(waitFor([&] { return windowName() == "Playing: Alpha Tone"; })) << "the player did not start";
    std::this_thread::sleep_for(std::chrono::seconds(1));  // passes of the loop, to show the message stays single
    player.stop();
    const std::string& out = player.output();
    const std::string message = "the player runs without the desktop's media controls";
    size_t first = out.find(message);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(message, first + 1), std::string::npos) << "said more than once:\n" << out;
}

}  // namespace
}  // namespace orlina::testing
