#include "tests/platform/device/device_engines.h"

#include "platform/device/routing_media_device.h"
#include "platform/mpv/mpv_media_device.h"
#include "platform/song_engine/song_engine_device.h"
#include "platform/song_engine/song_sniffer.h"

namespace orlina::testing {

namespace {

// The player's song device: the song engine, and libmpv for what no decoder of the engine takes.
class RoutedDevice : public MediaDevice {
public:
    int sendString(const std::string& command, char* reply, size_t size) override {
        return router_.sendString(command, reply, size);
    }
    bool prepareNext(const std::string& alias, const std::string& path) override {
        return router_.prepareNext(alias, path);
    }
    void dropNext(const std::string& alias) override { router_.dropNext(alias); }

private:
    SongEngineDevice engine_;
    MpvMediaDevice mpv_;
    RoutingMediaDevice router_{engine_, mpv_, song_engine::songEngineTakes};
};

}  // namespace

const std::vector<Engine>& deviceEngines() {
    static const std::vector<Engine> engines = {
        {"mpv",
         [] { return std::make_unique<MpvMediaDevice>(); },
         {
             {"IsHeardFromTheStartAndAfterASeek/wave-adpcm",
              "after a seek to 2500 it reads 2500 but sounds the low tone, from before 2000"},
             {"SeekMovesExactlyThereAndHalts/mp3-vbr-lame", "sounds from about 1960 instead of 1800"},
             {"SeekMovesExactlyThereAndHalts/wma", "sounds 40-50 ms later than asked"},
             {"SectionStopsAtItsEndWithNothingAfter/mp3-vbr-lame", "the section sounds from about 1680"},
             {"SectionStopsAtItsEndWithNothingAfter/ogg-flac",
              "the section sounds from about 1430, and a plain play after it starts about 200 ms late"},
             {"SectionStopsAtItsEndWithNothingAfter/wma", "the section's sound ends 50-100 ms before 2500"},
         }},
        // WMA and compressed WAVE still go to libmpv here, with its faults.
        {"engine",
         [] { return std::make_unique<RoutedDevice>(); },
         {
             {"IsHeardFromTheStartAndAfterASeek/wave-adpcm",
              "after a seek to 2500 it reads 2500 but sounds the low tone, from before 2000"},
             {"SeekMovesExactlyThereAndHalts/wma", "sounds 40-50 ms later than asked"},
             {"SectionStopsAtItsEndWithNothingAfter/wma", "the section's sound ends 50-100 ms before 2500"},
         }},
    };
    return engines;
}

}  // namespace orlina::testing
