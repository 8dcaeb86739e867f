// A tag reader whose songs' ReplayGain fields the test sets, counting what it was asked; it
// answers no ask for the media controls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/song_tags.h"

namespace orlina::testing {

class GainTagReaderDouble : public TagReader {
public:
    std::map<std::string, ReplayGainTags> gains;  // by the path as asked for
    std::vector<std::string> read;                // every path replayGain was asked for

    void ask(const std::string&) override {}
    bool take(std::string&, SongTags&) override { return false; }
    ReplayGainTags replayGain(const std::string& path) override {
        read.push_back(path);
        auto it = gains.find(path);
        return it == gains.end() ? ReplayGainTags{} : it->second;
    }
};

}  // namespace orlina::testing
