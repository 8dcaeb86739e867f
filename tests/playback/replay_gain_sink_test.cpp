// ReplayGain heard at the test server's null sink: songs tagged in each kind, their gains read
// by the player's tag reader (or from the LAME tag), chosen by the options and played by the
// song engine, libmpv (WMA) or the FLAC sound. Each song's level is compared with the same song
// played with ReplayGain off.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/player_options.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/pulse/pulse_sound_facility.h"
#include "platform/taglib/background_tag_reader.h"
#include "playback/device_numbers.h"
#include "playback/media_channel.h"
#include "playback/replay_gain.h"
#include "tests/fixtures/device_songs.h"
#include "tests/fixtures/replay_gain_songs.h"
#include "tests/fixtures/scratch_folder.h"
#include "tests/fixtures/sink_probe.h"
#include "tests/platform/device/device_engines.h"

namespace orlina {
namespace {

using namespace orlina::testing;
using namespace std::chrono_literals;
using Mode = ReplayGainMode;

// The song before: no gain fields at all (a WAVE has no tag the reader looks at).
constexpr GainTagKind NoTag = GainTagKind(-1);

struct Row {
    const char* name;
    GainTagKind kind;
    TagFields fields;
    Mode mode;
    bool preventClipping;
    bool shuffle;
    double expectedDb;  // NaN: lame's own measured gain
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"track", GainTagKind::Id3v2, {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-2.00 dB"}},
         Mode::Track, true, false, -6},
        {"album", GainTagKind::Id3v2, {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-2.00 dB"}},
         Mode::Album, true, false, -2},
        {"auto_in_order_is_album", GainTagKind::Ape,
         {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-2.00 dB"}}, Mode::Auto, true, false, -2},
        {"auto_with_shuffle_is_track", GainTagKind::Ape,
         {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-2.00 dB"}}, Mode::Auto, true, true, -6},
        {"album_falls_back_to_track", GainTagKind::Vorbis, {{"REPLAYGAIN_TRACK_GAIN", "-4.00 dB"}}, Mode::Album,
         true, false, -4},
        {"track_falls_back_to_album", GainTagKind::Vorbis, {{"REPLAYGAIN_ALBUM_GAIN", "-5.00 dB"}}, Mode::Track,
         true, false, -5},
        // lame wrote its own measured gain (some -8 dB for this tone) into the LAME tag.
        {"tag_wins_over_lame_header", GainTagKind::Id3v2, {{"REPLAYGAIN_TRACK_GAIN", "+3.00 dB"}}, Mode::Track, true,
         false, 3},
        {"lame_header_alone", GainTagKind::Id3v2, {{"TITLE_X", "no gain"}}, Mode::Track, true, false, NAN},
        // The peak 0.8 allows 1.94 dB of the 4 asked for.
        {"clipping_prevention_limits_by_peak", GainTagKind::Opus,
         {{"REPLAYGAIN_TRACK_GAIN", "+4.00 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.8"}}, Mode::Track, true, false, 1.94},
        {"without_clipping_prevention_no_limit", GainTagKind::Opus,
         {{"REPLAYGAIN_TRACK_GAIN", "+4.00 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.8"}}, Mode::Track, false, false, 4},
        {"no_gain_unchanged", NoTag, {}, Mode::Album, true, false, 0},
        {"off_unchanged", GainTagKind::OggFlac, {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}}, Mode::Off, true, false, 0},
        {"flac_mode", GainTagKind::Flac, {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-3.00 dB"}},
         Mode::Album, true, false, -3},
        {"wma_through_libmpv", GainTagKind::Asf, {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}}, Mode::Track, true, false,
         -6},
    };
    return table;
}

// gtest prints a failing row by its name, not its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

double decibels(double level, double reference) { return 20 * std::log10(level / reference); }

// The player's song device (the engine, and libmpv), the FLAC sound and the tag reader,
// installed as main() installs them.
class ReplayGainSink : public ::testing::Test {
protected:
    void SetUp() override {
        device = deviceEngines()[1].make();  // the player's song device: the engine, and libmpv
        Platform p;
        p.device = device.get();
        p.sound = &sounds;
        p.tags = &tags;
        installPlatform(p);
        options() = PlayerOptions{};
        state().shuffleEnabled = false;
    }
    void TearDown() override {
        channel::close(ChannelNumber);
        sounds.freeAll();
        options() = PlayerOptions{};
        installPlatform(Platform{});
    }

    // Plays the song from its start as the player does (opened, its gain given, played) and
    // gives the RMS heard.
    double levelOf(const std::string& path, bool flac) {
        if (flac) {
            EXPECT_TRUE(soundFacility().load(SoundNumber, path));
            applyFlacGain(path);
            soundFacility().play(SoundNumber);
        } else {
            channel::close(ChannelNumber);
            EXPECT_EQ(channel::open(ChannelNumber, path), 1) << path;
            applySongGain(path);
            channel::play(ChannelNumber);
        }
        std::this_thread::sleep_for(400ms);
        const double level = rms(recordSink(0.5));
        if (flac) soundFacility().stop(SoundNumber);
        else channel::stop(ChannelNumber);
        return level;
    }

    ScratchFolder dir;
    std::unique_ptr<MediaDevice> device;
    PulseSoundFacility sounds;
    BackgroundTagReader tags{CoverArtFolder(dir / "covers")};
};

class ReplayGainAtTheSink : public ReplayGainSink, public ::testing::WithParamInterface<Row> {};

TEST_P(ReplayGainAtTheSink, PlaysAtTheChosenGain) {
    if (!requireSoundServer()) return;
    const Row& row = GetParam();
    const std::string song = row.kind == NoTag ? deviceSongWav() : makeGainSong(dir, row.name, row.kind, row.fields);
    ASSERT_FALSE(song.empty());
    const bool flac = row.kind == GainTagKind::Flac;
    const double reference = levelOf(song, flac);
    ASSERT_GT(reference, 1000) << "nothing heard without ReplayGain";

    options().replayGain = row.mode;
    options().preventClipping = row.preventClipping;
    ++options().revision;
    state().shuffleEnabled = row.shuffle;
    const double expected = std::isnan(row.expectedDb) ? lameMeasuredGain() : row.expectedDb;
    ASSERT_FALSE(std::isnan(expected)) << "lame printed no gain";
    EXPECT_NEAR(decibels(levelOf(song, flac), reference), expected, 0.5);
}

INSTANTIATE_TEST_SUITE_P(replay_gain_sink_test, ReplayGainAtTheSink, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of the options while a song plays reaches it without a break, once the sound the
// stream had buffered (a second on the song engine) has played, and back again.
TEST_F(ReplayGainSink, AnOptionChangedMidSongActsAtOnce) {
    if (!requireSoundServer()) return;
    const std::string song = makeGainSong(dir, "change", GainTagKind::Vorbis, {{"REPLAYGAIN_TRACK_GAIN", "-8.00 dB"}});
    ASSERT_FALSE(song.empty());
    ASSERT_EQ(channel::open(ChannelNumber, song), 1);
    applySongGain(song);
    channel::play(ChannelNumber);
    std::this_thread::sleep_for(400ms);
    const double before = rms(recordSink(0.3));
    ASSERT_GT(before, 1000);

    options().replayGain = Mode::Track;
    ++options().revision;
    replayGainStep();
    std::this_thread::sleep_for(1200ms);
    EXPECT_NEAR(decibels(rms(recordSink(0.3)), before), -8, 0.5) << "the new gain came late or not at all";

    options().replayGain = Mode::Off;
    ++options().revision;
    replayGainStep();
    std::this_thread::sleep_for(1200ms);
    EXPECT_NEAR(decibels(rms(recordSink(0.3)), before), 0, 0.5) << "turned off, the song stayed quieter";
}

}  // namespace
}  // namespace orlina
