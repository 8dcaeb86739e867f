// The player's spine: start-up, the polling main loop and shutdown.
#pragma once

#include <cstdint>
#include <string>

namespace orlina {

// Runs start-up, the loop and shutdown on the installed platform; returns the exit code: 0, or 1
// when another instance holds the lock and would not make way.
int runPlayer(const std::string& commandLineArgument);

// False when another instance runs and did not make way: the player must not start then.
bool startUp(const std::string& commandLineArgument);
void shutDown();

std::string getShellFolder(int folderId);
int64_t instanceCallback(int window, int64_t message, int64_t wParam, int64_t lParam);

constexpr const char* NoSongNotice =
    "No Song loaded! Use the Loadbutton to load a Song.\rMost Buttons are disabled if no Song is loaded!";

}  // namespace orlina
