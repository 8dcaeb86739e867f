// Path helpers the layers share: the working folder, and the tests on a file name's ending.
#pragma once

#include <string>
#include <string_view>

namespace orlina {

// The working folder with a trailing '/' ("/" for the root itself), of any length. Empty when it
// cannot be told (it was removed, or a folder above it cannot be searched): the caller then has
// no folder to put before a name, and says so or goes on without one.
std::string workingFolder();

// The last four characters of a path, lower-cased ASCII (the whole path when it is shorter):
// ".mp3", "flac", ".avi".
std::string lowerEnding(const std::string& path);

// True when `name` ends with `lowerSuffix` (given in lower case), ignoring the case of ASCII letters.
bool endsWithIgnoringCase(std::string_view name, std::string_view lowerSuffix);

}  // namespace orlina
