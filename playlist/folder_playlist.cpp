// The playlist: the songs of the working folder that share the current song's extension, read
// again from the folder before every step from one song to another.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "core/controls.h"
#include "core/limits.h"
#include "core/paths.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "playlist/name_order.h"
#include "playlist/playlist.h"

namespace orlina {

namespace {

constexpr std::string_view SongTypes[] = {"mp3", "ogg", "wav", "aif", "wma", "flac"};

// What PlaylistList shows, so that it is refilled whenever it would show anything else than
// the songs a click would play.
std::vector<std::string> listedNames;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The extension after the last dot of the file name, lower-cased; empty when a separator or a
// space follows that dot or the dot begins the name.
std::string extensionOf(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    if (path.find_first_of("/ ", dot) != std::string::npos) return {};
    if (dot == 0 || path[dot - 1] == '/') return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = lowerAscii(c);
    return ext;
}

// The suffix the folder's names are matched against ("*.mp3" as the shell would match it,
// without regard to letter case), empty when the song's type collects no songs.
std::string songSuffix(const std::string& path) {
    std::string ext = extensionOf(path);
    for (std::string_view type : SongTypes)
        if (ext == type) return "." + ext;
    return {};
}

// Only files that can be opened as songs: folders, pipes, devices and dangling links are left
// out. The entry's own type answers for nearly every name; links and file systems that do not
// tell are asked once more.
bool isSongFile(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_REG) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// A line feed in a name would break the list item in two; it shows as a return symbol. The
// name in entries keeps it, as that is the name the file is opened by.
std::string listItemText(const std::string& name) {
    std::string item;
    for (char c : name) {
        if (c == '\n') item += "\u21B5";
        else item += c;
    }
    return item;
}

// The count of songs, drawn straight onto the main window above the list.
void drawListCount(int64_t count) {
    toolkit().drawText(MainWindow, 610, 0, "Playlist Entries:" + std::to_string(count), FontListCount, Blue,
                       WindowGrey);
}

void fillList(const std::vector<std::string>& names) {
    toolkit().clearList(PlaylistList);
    for (const std::string& name : names) toolkit().addListItem(PlaylistList, listItemText(name));
    listedNames = names;
}

}  // namespace

namespace {

// The working folder's songs of the song's type, in a file manager's order, at most `capacity`;
// nothing when the folder cannot be read.
std::optional<std::vector<std::string>> readSongNames(const std::string& path, int64_t capacity) {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (!dir) return std::nullopt;
    const std::string suffix = songSuffix(path);
    // readdir gives the names in the file system's own order (hash order on ext4), which would
    // play an album scrambled: every song is read, the names are put in a file manager's order,
    // and the first ones fill the table.
    while (!suffix.empty()) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        if (endsWithIgnoringCase(entry->d_name, suffix) && isSongFile(dir, entry)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    const auto kept = static_cast<size_t>(std::max<int64_t>(capacity, 0));
    if (names.size() > kept) {
        std::nth_element(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(kept), names.end(), listsBefore);
        names.resize(kept);
    }
    std::sort(names.begin(), names.end(), listsBefore);
    return names;
}

int64_t playlistCapacity() {
    return std::min<int64_t>(MaxPlaylistEntries, static_cast<int64_t>(state().entries.size()) - 1);
}

}  // namespace

void buildPlaylist(const std::string& path) {
    PlayerState& s = state();
    s.playlistCount = 0;
    std::string folder = workingFolder();
    // Without a readable working folder there is nothing to list; the last folder is kept
    // for the load dialog.
    if (folder.empty()) return;
    s.lastFolder = folder;

    const int64_t capacity = playlistCapacity();
    std::optional<std::vector<std::string>> read = readSongNames(path, capacity);
    if (!read) return;
    const std::vector<std::string>& names = *read;

    s.playlistCount = static_cast<int64_t>(names.size());
    for (int64_t i = 1; i <= capacity; ++i) {
        if (i <= s.playlistCount) s.entries[i] = names[i - 1];
        else if (!s.entries[i].empty()) s.entries[i].clear();
    }

    drawListCount(s.playlistCount);

    // An empty build empties the list, so that it never offers songs that are not there.
    if (names.empty()) {
        toolkit().clearList(PlaylistList);
        listedNames.clear();
        s.listedFolder.clear();
    } else if (s.lastFolder != s.listedFolder || names != listedNames) {
        fillList(names);
        s.listedFolder = s.lastFolder;
    }
    highlightEntry(s.currentIndex);
}

std::string peekNextInOrder(const std::string& path) {
    if (workingFolder().empty()) return {};
    std::optional<std::vector<std::string>> read = readSongNames(path, playlistCapacity());
    if (!read || read->empty()) return {};
    const std::vector<std::string>& names = *read;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The slot the current song is located at: the last equal one, or the one held before.
    int64_t slot = state().currentIndex;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) slot = static_cast<int64_t>(i) + 1;
    int64_t next = slot + 1;
    if (next > static_cast<int64_t>(names.size())) next = 1;
    if (next < 1) return {};
    return names[static_cast<size_t>(next - 1)];
}

}  // namespace orlina
