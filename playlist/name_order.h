// The order in which a file manager lists a folder, used for the playlist: letter case is
// ignored, runs of digits compare by their value ("Track 2" before "Track 10"), and names that
// are still equal after that compare byte by byte, so that no two different names tie.
#pragma once

#include <string_view>

namespace orlina {

bool listsBefore(std::string_view a, std::string_view b);

}  // namespace orlina
