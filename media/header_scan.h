// The search of a song file for the Xing variable-bit-rate header.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

// Sets isVbr (only ever to 1) and vbrSeconds, writes its interim texts into InfoText and
// returns vbrSeconds.
int64_t scanHeader(const std::string& path);

}  // namespace orlina
