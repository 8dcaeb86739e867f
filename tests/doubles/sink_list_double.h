// The sound server's outputs as a list the test sets, and the names chosen from it, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/output_devices.h"

namespace orlina::testing {

class SinkListDouble : public OutputDevices {
public:
    std::vector<OutputSink> list;
    std::vector<std::string> chosen;

    std::vector<OutputSink> sinks() override { return list; }
    void choose(const std::string& sinkName) override { chosen.push_back(sinkName); }
};

}  // namespace orlina::testing
