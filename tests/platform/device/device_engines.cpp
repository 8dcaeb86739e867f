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
    bool sounding() override { return router_.sounding(); }

private:
    SongEngineDevice engine_;
    MpvMediaDevice mpv_;
    RoutingMediaDevice router_{engine_, mpv_, song_engine::songEngineTakes};
};

}  // namespace

const std::vector<Engine>& deviceEngines() {
    // libmpv seeks in a VBR MP3 or an Ogg FLAC file up to 200 ms off the mark (sounding from
    // about 1960 or 1430 when asked for 1800 or 1500), and seeks in a compressed WAVE land on a
    // block before 2000 when asked for 2500. A WMA file does not record its encoder's delay, so
    // its own sound is some 40 ms late: it has no exact moment to time.
    static const std::vector<Engine> engines = {
        {"mpv",
         [] { return std::make_unique<MpvMediaDevice>(); },
         {{"IsHeardFromTheStartAndAfterASeek/wave-adpcm",
           "after a seek to 2500 it reads 2500 but sounds the low tone, from before 2000"}},
         {"mp3-cbr-lame", "vorbis", "opus", "wave-24bit-96k", "aiff-c"}},
        // Compressed WAVE still goes to libmpv here, with its fault; VBR MP3 and Ogg FLAC are
        // the engine's and are timed.
        {"engine",
         [] { return std::make_unique<RoutedDevice>(); },
         {{"IsHeardFromTheStartAndAfterASeek/wave-adpcm",
           "after a seek to 2500 it reads 2500 but sounds the low tone, from before 2000"}},
         {"mp3-cbr-lame", "mp3-vbr-lame", "vorbis", "opus", "ogg-flac", "wave-24bit-96k", "wave-8bit-mono-22k",
          "aiff-c"}},
    };
    return engines;
}

}  // namespace orlina::testing
