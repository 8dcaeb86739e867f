// The options file: `options` in the settings folder, beside the settings record, one
// `key=value` a line. It holds the values of options() and the record of the song to resume.
// Lines the player does not know (keys of a newer version, comments) are kept, in their place.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

// The song that was playing when the player last ended with resuming on; an empty file: none.
struct ResumeRecord {
    std::string file;
    std::string folder;
    int64_t positionMs = 0;
};

// Reads the file into options() and the resume record. A file that is missing or cannot be
// read gives every option its default; a value that does not parse gives that option its
// default and keeps the rest. Either is said once on stderr.
void loadOptions();
// Writes options(), the resume record and the kept lines, replacing the file in one rename so
// that a reader never sees half of it. False when it could not be written (the file before
// stays as it was); the next write tries again.
bool writeOptions();

ResumeRecord& resumeRecord();

std::string optionsPath();

constexpr const char* OptionsFileName = "options";

}  // namespace orlina
