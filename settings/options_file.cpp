#include "settings/options_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "core/player_options.h"
#include "core/player_state.h"
#include "platform/file_write.h"

namespace orlina {

namespace {

// Far more than the options will ever take; anything larger is not a file of ours.
constexpr size_t MaxOptionsBytes = 64 * 1024;

// The keys the player writes, in the order a new file lists them.
constexpr const char* KeyReplayGain = "replaygain";
constexpr const char* KeyPreventClipping = "prevent_clipping";
constexpr const char* KeyOutputSink = "output_sink";
constexpr const char* KeyResume = "resume";
constexpr const char* KeyNotify = "notify";
constexpr const char* KeyResumeFile = "resume_file";
constexpr const char* KeyResumeFolder = "resume_folder";
constexpr const char* KeyResumePosition = "resume_position_ms";
const char* const KnownKeys[] = {KeyReplayGain, KeyPreventClipping, KeyOutputSink, KeyResume,
                                 KeyNotify,     KeyResumeFile,      KeyResumeFolder, KeyResumePosition};

// A line as read: its key when it has one of ours, else the text that is written back as it was.
struct KeptLine {
    std::string key;
    std::string text;
};
std::vector<KeptLine> keptLines;

std::string trimmed(const std::string& text) {
    const char* space = " \t\r";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool isKnown(const std::string& key) {
    for (const char* known : KnownKeys)
        if (key == known) return true;
    return false;
}

bool parseFlag(const std::string& value, bool& out) {
    if (value != "0" && value != "1") return false;
    out = value == "1";
    return true;
}

bool parseReplayGain(const std::string& value, ReplayGainMode& out) {
    static const struct {
        const char* name;
        ReplayGainMode mode;
    } modes[] = {{"off", ReplayGainMode::Off},
                 {"track", ReplayGainMode::Track},
                 {"album", ReplayGainMode::Album},
                 {"auto", ReplayGainMode::Auto}};
    for (const auto& m : modes) {
        if (value == m.name) {
            out = m.mode;
            return true;
        }
    }
    return false;
}

const char* replayGainName(ReplayGainMode mode) {
    switch (mode) {
        case ReplayGainMode::Track: return "track";
        case ReplayGainMode::Album: return "album";
        case ReplayGainMode::Auto: return "auto";
        case ReplayGainMode::Off: break;
    }
    return "off";
}

bool parsePosition(const std::string& value, int64_t& out) {
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error != std::errc() || end != value.data() + value.size() || parsed < 0) return false;
    out = parsed;
    return true;
}

// Sets the option of a known key; false when the value does not parse.
bool applyValue(const std::string& key, const std::string& value) {
    PlayerOptions& o = options();
    ResumeRecord& r = resumeRecord();
    if (key == KeyReplayGain) return parseReplayGain(value, o.replayGain);
    if (key == KeyPreventClipping) return parseFlag(value, o.preventClipping);
    if (key == KeyResume) return parseFlag(value, o.resumeLastSong);
    if (key == KeyNotify) return parseFlag(value, o.notifyOnSongChange);
    if (key == KeyOutputSink) {
        o.outputSink = value;
        return true;
    }
    if (key == KeyResumeFile) {
        r.file = value;
        return true;
    }
    if (key == KeyResumeFolder) {
        r.folder = value;
        return true;
    }
    return parsePosition(value, r.positionMs);
}

// A value that does not parse loses its option, even one an earlier line of the same key set.
void restoreDefault(const std::string& key) {
    const PlayerOptions defaults;
    PlayerOptions& o = options();
    if (key == KeyReplayGain) o.replayGain = defaults.replayGain;
    if (key == KeyPreventClipping) o.preventClipping = defaults.preventClipping;
    if (key == KeyResume) o.resumeLastSong = defaults.resumeLastSong;
    if (key == KeyNotify) o.notifyOnSongChange = defaults.notifyOnSongChange;
    if (key == KeyResumePosition) resumeRecord().positionMs = 0;
}

// The value a known key is written with; empty for the resume keys when there is no song.
std::string valueOf(const std::string& key) {
    const PlayerOptions& o = options();
    const ResumeRecord& r = resumeRecord();
    if (key == KeyReplayGain) return replayGainName(o.replayGain);
    if (key == KeyPreventClipping) return o.preventClipping ? "1" : "0";
    if (key == KeyOutputSink) return o.outputSink;
    if (key == KeyResume) return o.resumeLastSong ? "1" : "0";
    if (key == KeyNotify) return o.notifyOnSongChange ? "1" : "0";
    if (r.file.empty()) return {};
    if (key == KeyResumeFile) return r.file;
    if (key == KeyResumeFolder) return r.folder;
    return std::to_string(r.positionMs);
}

bool isNameKey(const std::string& key) {
    return key == KeyOutputSink || key == KeyResumeFile || key == KeyResumeFolder;
}

bool isResumeKey(const std::string& key) {
    return key == KeyResumeFile || key == KeyResumeFolder || key == KeyResumePosition;
}

// A value holding a line end cannot be written as one line: the record is not stored then.
bool writable(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

void restoreDefaults() {
    const uint64_t revision = options().revision;
    options() = PlayerOptions{};
    options().revision = revision;
    resumeRecord() = ResumeRecord{};
    keptLines.clear();
}

enum class ReadResult { Read, Missing, Unreadable };

ReadResult readWhole(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > MaxOptionsBytes) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > MaxOptionsBytes) {
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    // Text has no zero bytes: this is some other file under our name.
    return bytes.find('\0') == std::string::npos ? ReadResult::Read : ReadResult::Unreadable;
}

// A name next to the file that no other write, of this or another process, uses.
std::string temporaryName(int attempt) {
    static std::atomic<unsigned> counter{0};
    return optionsPath() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

std::string encodeFile() {
    // A resume record that cannot be written is left out whole: a song without its position
    // would open at a wrong place.
    const ResumeRecord& r = resumeRecord();
    const bool resumeWritable = !r.file.empty() && writable(r.file) && writable(r.folder);
    std::vector<std::string> done;
    auto isDone = [&](const std::string& key) { return std::find(done.begin(), done.end(), key) != done.end(); };
    std::string bytes;
    // Each key of ours once, where it first stood. A sink name that cannot be one line is
    // written as the default, which is what the next start will have.
    auto writeKey = [&](const std::string& key) {
        if (isDone(key)) return;
        done.push_back(key);
        if (isResumeKey(key) && !resumeWritable) return;
        std::string value = valueOf(key);
        if (!writable(value)) value.clear();
        bytes += key + "=" + value + "\n";
    };
    for (const KeptLine& line : keptLines) {
        if (line.key.empty())
            bytes += line.text + "\n";
        else
            writeKey(line.key);
    }
    for (const char* key : KnownKeys) writeKey(key);
    return bytes;
}

}  // namespace

ResumeRecord& resumeRecord() {
    static ResumeRecord record;
    return record;
}

std::string optionsPath() { return state().settingsFolder + OptionsFileName; }

void loadOptions() {
    restoreDefaults();
    // Loading changes the options like a choice does: a duty that applies one sees it.
    ++options().revision;
    const std::string path = optionsPath();
    std::string bytes;
    switch (readWhole(path, bytes)) {
        case ReadResult::Missing:
            std::fprintf(stderr, "orlina-player: there is no options file %s yet; every option is at its default.\n",
                         path.c_str());
            return;
        case ReadResult::Unreadable:
            std::fprintf(stderr, "orlina-player: the options file %s cannot be read; every option is at its default.\n",
                         path.c_str());
            return;
        case ReadResult::Read: break;
    }

    std::string notUnderstood;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        // A line of someone else's is written back byte for byte, a CR before its LF included.
        const std::string text = bytes.substr(start, end - start);
        start = end + 1;

        const size_t equals = text.find('=');
        const std::string key = equals == std::string::npos ? std::string() : trimmed(text.substr(0, equals));
        if (!isKnown(key)) {
            keptLines.push_back({{}, text});
            continue;
        }
        keptLines.push_back({key, {}});
        // A name (of a sink, a song, a folder) may hold spaces at its ends: only the CR of a
        // CR LF line end is dropped. The other values are read without the spaces around them.
        std::string value = text.substr(equals + 1);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        if (!isNameKey(key)) value = trimmed(value);
        if (applyValue(key, value)) continue;
        restoreDefault(key);
        notUnderstood += (notUnderstood.empty() ? "" : ", ") + key;
    }
    // A position without its song, or a song without its position, is no record to resume.
    ResumeRecord& r = resumeRecord();
    if (r.file.empty()) r = ResumeRecord{};
    if (!notUnderstood.empty())
        std::fprintf(stderr,
                     "orlina-player: the options file %s has values that are not understood (%s); those options are "
                     "at their defaults.\n",
                     path.c_str(), notUnderstood.c_str());
}

// The new file goes to a file of its own first and replaces the old one in a single rename, so
// a reader never sees half of it and a full disk in the middle of a write leaves the previous
// file whole.
bool writeOptions() {
    const std::string bytes = encodeFile();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool written = writeAll(fd, bytes);
    if (::close(fd) != 0) written = false;
    if (!written || ::rename(temporary.c_str(), optionsPath().c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace orlina
