// Writing a whole buffer to a file descriptor, as the settings file and the cover-art store need.
#pragma once

#include <string>

namespace orlina {

// Writes every byte of bytes to fd, retrying short and interrupted writes. False on any other
// failure (a full disk, a closed descriptor); what was written before then stays written.
bool writeAll(int fd, const std::string& bytes);

}  // namespace orlina
