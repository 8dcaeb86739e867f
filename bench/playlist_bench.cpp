// Building the playlist from a folder of 20,000 files, 5,000 of them MP3 files, beside
// `find DIR -maxdepth 1 -iname '*.mp3' | wc -l`. A WAVE playlist of the same folder (1,000
// files spread through it) has to read the whole folder: it is measured the same way.
// Usage: playlist_bench [FOLDER] (default: /tmp).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/peer_timing.h"
#include "core/controls.h"
#include "core/player_state.h"
#include "playlist/playlist.h"
#include "tests/doubles/simple_doubles.h"

using namespace orlina;

int main(int argc, char** argv) {
    const std::string parent = argc > 1 ? argv[1] : "/tmp";
    const std::string folder = parent + "/orlina-playlist-bench-" + std::to_string(getpid());
    std::filesystem::create_directory(folder);
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        static const char* const others[] = {".txt", ".jpg", ".ogg", ".m3u"};
        std::string name = "track " + std::to_string(random()) + "-" + std::to_string(i);
        if (i % 4 == 0) name += (i % 8 == 0) ? ".mp3" : ".MP3";
        else if (i % 15 == 1) name += ".wav";
        else name += others[i % 4];
        std::ofstream(folder + "/" + name);
    }
    std::filesystem::current_path(folder);

    testing::TestPlatform platform;
    platform.toolkit.openWindow(MainWindow, 0, 0, 800, 400, "", 0);
    platform.toolkit.createList(PlaylistList, 0, 0, 300, 200);

    struct Kind {
        const char* song;
        const char* pattern;
    } kinds[] = {{"x.mp3", "*.mp3"}, {"x.wav", "*.wav"}};
    int status = 0;
    for (const Kind& k : kinds) {
        buildPlaylist(k.song);
        int64_t count = state().playlistCount;
        double build = bench::bestOf(15, [&] { buildPlaylist(k.song); });
        std::string command = "find '" + folder + "' -maxdepth 1 -iname '" + k.pattern + "' | wc -l";
        double find = bench::bestOf(15, [&] { bench::runQuietly({"sh", "-c", command}); });
        std::printf("%s playlist: %lld songs\n", k.pattern, static_cast<long long>(count));
        std::printf("  buildPlaylist                %.5f s\n", build);
        std::printf("  find -maxdepth 1 -iname | wc %.5f s\n", find);
        std::printf("  ratio find/build             %.2f  (above 1: the build is faster)\n", find / build);
        if (count <= 0) status = 1;
    }
    std::filesystem::current_path(parent);
    std::filesystem::remove_all(folder);
    return status;
}
