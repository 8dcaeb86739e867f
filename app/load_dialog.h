// The load button: choosing a song or FLAC file and starting it.
#pragma once

#include <string>

namespace orlina {

// What the info line says when a chosen file cannot be played.
constexpr const char* CantPlayChosenNotice = "Sorry can't play that song...possible Alienformat!";

void loadMusicButton(int eventType);
// Loads and starts a file as the load button does once the dialog has chosen it; the empty
// path is a cancelled dialog, which changes nothing.
void loadMusicFile(const std::string& path);

// The folder part of a path: up to and including its last '/', empty when it has none.
std::string folderPart(const std::string& path);

}  // namespace orlina
