// The diagnostic trace: when ORLINA_TRACE names a file, the toolkit and the media device are
// wrapped so that every device command, control change, title, drawn text and taken event is
// appended to it as one line, and so is the length of every pass of the loop in milliseconds
// ("pass 101"). Nothing is wrapped when the variable is not set.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media_device.h"
#include "platform/toolkit.h"

namespace orlina {

class TraceLog {
public:
    // Null when the environment variable is unset or the file cannot be opened.
    static std::unique_ptr<TraceLog> fromEnvironment();
    explicit TraceLog(std::FILE* file) : file_(file) {}
    ~TraceLog();
    void line(const std::string& text);

private:
    std::FILE* file_;
    std::mutex mutex_;
};

class TracingMediaDevice : public MediaDevice {
public:
    TracingMediaDevice(MediaDevice& inner, TraceLog& log) : inner_(inner), log_(log) {}
    int sendString(const std::string& command, char* reply, size_t size) override;
    // Logged as "prepare ..." lines, apart from the "device ..." lines of the commands.
    bool prepareNext(const std::string& alias, const std::string& path) override;
    void dropNext(const std::string& alias) override;
    // Asked by the loop at the end of its passes: not traced.
    bool sounding() override { return inner_.sounding(); }

private:
    MediaDevice& inner_;
    TraceLog& log_;
};

std::unique_ptr<Toolkit> makeTracingToolkit(Toolkit& inner, TraceLog& log);

// A text as the trace writes it: control characters as escapes, so that it stays on its line.
std::string traceText(const std::string& text);

}  // namespace orlina
