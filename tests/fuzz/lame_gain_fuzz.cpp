// Any bytes as the head of an MP3: the LAME tag reader stays inside them and gives only gains a
// LAME tag can hold (nine bits of tenths of a dB) and peaks that are numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/lame_gain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orlina::ReplayGainTags gains = orlina::lameGainOf(data, size);
    for (const auto& gain : {gains.trackGain, gains.albumGain})
        if (gain && !(std::fabs(*gain) <= 51.1)) abort();
    if (gains.trackPeak && !(*gains.trackPeak > 0 && std::isfinite(*gains.trackPeak))) abort();
    if (gains.albumPeak) abort();  // the LAME tag has one peak, the track's
    if (gains.empty() && gains.trackPeak) abort();
    return 0;
}
