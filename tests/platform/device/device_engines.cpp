#include "tests/platform/device/device_engines.h"

#include "platform/mpv/mpv_media_device.h"

namespace orlina::testing {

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
    };
    return engines;
}

}  // namespace orlina::testing
