// The persisted record: song volume, auto-next, window position and last folder.
#pragma once

#include <string>

namespace orlina {

void loadSettings();
void saveSettings();
// First run: creates the settings folder and an empty file, then saves the record with the
// working folder. Returns false when the folder cannot be created.
bool createSettings();
// -1 nothing there, -2 a folder, else the size of the file.
int64_t pathSize(const std::string& path);

constexpr const char* SettingsFileName = "DI3Vavadi.ini";

}  // namespace orlina
