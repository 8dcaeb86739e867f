// One field of the ID3v1 tag in a song file's last 128 bytes.
#pragma once

#include <string>

namespace orlina {

// Request names: "titel", "artist", "album", "year", "comment", "genre". Bytes are returned unchanged.
std::string readTagField(const std::string& request, const std::string& path);

}  // namespace orlina
