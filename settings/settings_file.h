// The persisted record: song volume, auto-next, window position and last folder.
#pragma once

#include <string>

namespace orlina {

void loadSettings();
// A change of one of the record's values: the record is written at the end of the main loop's
// pass (writePendingSettings), so that a drag that changes it in pass after pass, or two
// changes in one pass, cost one write a pass and the last values win.
void saveSettings();
// Writes the record if a save was asked for since the last write. Called at the end of every
// pass and before anything that holds the loop (the About box, a file dialog, a message box).
void writePendingSettings();
// Writes the record now, replacing the file in one rename; a failure is silent and the next
// write tries again.
void writeSettings();
// Makes the last write durable (the file and its folder flushed to the disk); the writes in the
// loop leave that to the system, as a flush can hold the loop for long on a busy disk. At exit.
void syncSettings();
// Told after each record that reached the file (for the diagnostic trace); null for none.
void setSettingsWrittenObserver(void (*observer)());
// First run: creates the settings folder (unless it is there) and an empty file, then saves the
// record with the working folder. Returns false when the folder cannot be made or the file is
// there already.
bool createSettings();
// -1 nothing there, -2 a folder, else the size of the file.
int64_t pathSize(const std::string& path);

constexpr const char* SettingsFileName = "DI3Vavadi.ini";

}  // namespace orlina
