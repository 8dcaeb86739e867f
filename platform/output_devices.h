// The sound server's outputs (sinks) the listener can choose to play to.
//
// Contract: every call comes from the main thread and never waits for the sound server; the
// list is the one last heard from it. Both calls are mandatory: from then on new songs, FLAC
// sounds and movies play to that sink, and the mixer follows it; an empty name, or a sink that
// is not there (now or later), means the server's default sink.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orlina {

struct OutputSink {
    std::string name;         // what the choice is stored as: stable across restarts
    std::string description;  // what the listener is shown
};

class OutputDevices {
public:
    virtual ~OutputDevices() = default;
    virtual std::vector<OutputSink> sinks() = 0;
    virtual void choose(const std::string& sinkName) = 0;
};

}  // namespace orlina
