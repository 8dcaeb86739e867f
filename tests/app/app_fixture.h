// A player started on the test doubles, in a temporary folder with song files of its own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/player.h"
#include "core/player_state.h"
#include "tests/doubles/simple_doubles.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina::testing {

class PlayerFixture : public ::testing::Test {
protected:
    TestPlatform platform;
    ScratchFolder scratch;
    std::filesystem::path root;
    std::filesystem::path songs;
    std::filesystem::path previousFolder = std::filesystem::current_path();

    void SetUp() override {
        root = scratch.path();
        songs = root / "songs";
        std::filesystem::create_directories(songs);
        std::filesystem::create_directories(root / "config");
        platform.shell.path = (root / "config").string();
        std::filesystem::current_path(root);
    }

    void TearDown() override {
        std::filesystem::current_path(previousFolder);
    }

    // A song file the device double can play (length in ms), with an optional ID3v1 title.
    void addSong(const std::string& name, int64_t lengthMs, const std::string& title = "") {
        std::ofstream out(songs / name, std::ios::binary);
        out << std::string(1000, '\x55');
        if (!title.empty()) {
            std::string tag(128, '\0');
            tag.replace(0, 3, "TAG");
            tag.replace(3, title.size(), title);
            out << tag;
        }
        platform.device.songs[name] = lengthMs;
        platform.device.songs[(songs / name).string()] = lengthMs;
    }
    // A file in the folder that the device cannot play.
    void addBrokenSong(const std::string& name) { std::ofstream(songs / name) << "not a song"; }

    // A settings record as an earlier run left it: song volume, auto-next off, the default
    // position and the songs' folder.
    void storeSettings(int64_t songVolume) {
        std::filesystem::create_directories(root / "config" / "DI3Vavadi");
        std::ofstream(root / "config" / "DI3Vavadi" / "DI3Vavadi.ini", std::ios::binary)
            << static_cast<char>(songVolume) << std::string("\x00\x90\x01\xB8\x01", 5) << songs.string() << "/";
    }
    void start(const std::string& argument) { startUp(argument); }
    void startWithSong(const std::string& name) { startUp((songs / name).string()); }
    void passes(int count) {
        for (int i = 0; i < count; ++i) runPass();
    }
    std::vector<std::string> commands() { return platform.device.takeCommands(); }
    // The commands of a handler: the mode queries that every pass sends before its event
    // handling are left out in front.
    std::vector<std::string> handlerCommands() {
        auto sent = commands();
        size_t first = 0;
        while (first < sent.size() && sent[first].rfind("status MP3_1 mode", 0) == 0) ++first;
        return std::vector<std::string>(sent.begin() + static_cast<long>(first), sent.end());
    }
    ToolkitDouble& tk() { return platform.toolkit; }
};

}  // namespace orlina::testing
