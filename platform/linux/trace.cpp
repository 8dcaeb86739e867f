/*
 * Passes toolkit and media device calls through to the wrapped object and writes text lines about
 * many of them to a shared log. Arguments and results go through unchanged, so a caller sees the
 * same behaviour with or without the wrapper. Calls whose line needs a result are logged after
 * they return; most other logged calls are written first. Free text goes through traceText before
 * it joins a line, and TraceLog::line then writes and flushes that line under its mutex, so
 * toolkit and device can share one log.
 */
#include "platform/linux/trace.h"
#include "platform/toolkit.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>


namespace orlina {

// Control characters would break the one-line-per-entry format; they are written as escapes.
std::string traceText(const std::string& text) {
    std::string out;
    // The bytes are taken as unsigned so that 0x80 and above fail the test for control characters
    // and pass through unchanged, which keeps UTF-8 text readable. A signed char would make them
    // negative and index the digit string out of range.
    for (unsigned char c : text) {
        // The backslash is doubled so that escapes stay unambiguous: a real line break gives \n,
        // while a backslash followed by the letter n gives \\n. Other control bytes become two hex
        // digits: a tab, value 9, gives \x09, and a NUL gives \x00.
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20) out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else out += static_cast<char>(c);
    }
    return out;
}

namespace {

// Also takes bools, which widen to 1 or 0, so a topmost line ends in "1" or "0".
std::string n(int64_t v) { return std::to_string(v); }

// A menu row as the trace shows it: "[x] Label" for a toggle, "(*) Label" for a radio item,
// "Label >" opening a submenu and "<" ending it, " (greyed)" after one that cannot be chosen.
std::string menuRowText(const MenuRow& row) {
    std::string text;
    // The mark goes before the label and the suffixes after it: a checked toggle "Mute" that is
    // disabled gives "[x] Mute (greyed)". The end of a submenu returns at once, so its label and
    // enabled flag never show.
    switch (row.kind) {
        case MenuRow::Kind::Toggle: text = row.checked ? "[x] " : "[ ] "; break;
        case MenuRow::Kind::Radio: text = row.checked ? "(*) " : "( ) "; break;
        case MenuRow::Kind::SubmenuEnd: return "<";
        case MenuRow::Kind::Item:
        case MenuRow::Kind::Submenu: break;
    }
    text += traceText(row.label);
    if (row.kind == MenuRow::Kind::Submenu) text += " >";
    if (!row.enabled) text += " (greyed)";
    return text;
}

// Forwards to t_ and keeps just two things of its own: the image numbers behind the handles and
// the time of the last poll. Plain queries, and setters such as colours and tooltips, are
// forwarded without a line.
class TracingToolkit : public Toolkit {
public:
    TracingToolkit(Toolkit& inner, TraceLog& log) : t_(inner), log_(log) {}

    bool openWindow(int w, int x, int y, int wd, int h, const std::string& title, uint32_t style) override {
        bool ok = t_.openWindow(w, x, y, wd, h, title, style);
        char xid[32];
        // The handle is asked for after a successful open; a failed one shows xid=0x0 and ends in
        // "failed". The longest result is 7 characters of prefix, 16 hex digits and the NUL, 24 in
        // all, so it fits the buffer.
        std::snprintf(xid, sizeof xid, " xid=0x%llx", static_cast<unsigned long long>(ok ? t_.windowHandle(w) : 0));
        log_.line("window " + n(w) + " open " + n(x) + "," + n(y) + " " + n(wd) + "x" + n(h) + xid + " " +
                  traceText(title) + (ok ? "" : " failed"));
        return ok;
    }
    void closeWindow(int w) override {
        log_.line("window " + n(w) + " close");
        t_.closeWindow(w);
    }
    bool windowExists(int w) override { return t_.windowExists(w); }
    void setWindowTitle(int w, const std::string& title) override {
        log_.line("title " + n(w) + " " + traceText(title));
        t_.setWindowTitle(w, title);
    }
    std::string windowTitle(int w) override { return t_.windowTitle(w); }
    void setWindowColor(int w, uint32_t rgb) override { t_.setWindowColor(w, rgb); }
    int windowX(int w) override { return t_.windowX(w); }
    int windowY(int w) override { return t_.windowY(w); }
    int windowWidth(int w) override { return t_.windowWidth(w); }
    int windowHeight(int w) override { return t_.windowHeight(w); }
    WindowState windowState(int w) override { return t_.windowState(w); }
    void resizeWindow(int w, int x, int y, int wd, int h) override {
        log_.line("window " + n(w) + " resize " + n(x) + "," + n(y) + " " + n(wd) + "x" + n(h));
        t_.resizeWindow(w, x, y, wd, h);
    }
    uint64_t windowHandle(int w) override { return t_.windowHandle(w); }
    void setSmartRefresh(int w, bool on) override { t_.setSmartRefresh(w, on); }
    void setTopmost(int w, bool on) override {
        log_.line("window " + n(w) + " topmost " + n(on));
        t_.setTopmost(w, on);
    }
    void repaintWindow(int w) override { t_.repaintWindow(w); }
    int activeWindow() override { return t_.activeWindow(); }
    int64_t registerMessage(const std::string& name) override { return t_.registerMessage(name); }
    void setWindowCallback(WindowCallback cb) override { t_.setWindowCallback(std::move(cb)); }

    void createFrame(int c, int x, int y, int w, int h, const std::string& s) override { t_.createFrame(c, x, y, w, h, s); }
    void createText(int c, int x, int y, int w, int h, const std::string& s, bool centred) override {
        // Texts given at creation are logged like later changes: the About box sets its text only there.
        if (!s.empty()) log_.line("text " + n(c) + " " + traceText(s));
        t_.createText(c, x, y, w, h, s, centred);
    }
    void createSlider(int c, int x, int y, int w, int h, int64_t mn, int64_t mx, bool v) override {
        t_.createSlider(c, x, y, w, h, mn, mx, v);
    }
    void createImage(int c, int x, int y, int w, int h, uint64_t image) override { t_.createImage(c, x, y, w, h, image); }
    void createCheckBox(int c, int x, int y, int w, int h, const std::string& s) override {
        t_.createCheckBox(c, x, y, w, h, s);
    }
    void createSpin(int c, int x, int y, int w, int h, int64_t mn, int64_t mx, bool ro, bool num) override {
        t_.createSpin(c, x, y, w, h, mn, mx, ro, num);
    }
    void createList(int c, int x, int y, int w, int h) override { t_.createList(c, x, y, w, h); }
    void createProgress(int c, int x, int y, int w, int h, int64_t mn, int64_t mx) override {
        t_.createProgress(c, x, y, w, h, mn, mx);
    }

    int64_t state(int c) override { return t_.state(c); }
    void setState(int c, int64_t v) override {
        // The old value must be read before the call below replaces it. Setting the same value
        // again writes no line but is still forwarded; setText and setEnabled work the same way.
        if (t_.state(c) != v) log_.line("state " + n(c) + " " + n(v));
        t_.setState(c, v);
    }
    void setMaximum(int c, int64_t mx) override {
        log_.line("maximum " + n(c) + " " + n(mx));
        t_.setMaximum(c, mx);
    }
    void setImage(int c, uint64_t image) override {
        // Skin pictures are named by their image number; the toolkit's handles depend on the
        // order of decoding and say nothing to a reader of the trace.
        auto known = imageNumbers_.find(image);
        // A handle that decodeImage did not record, 0 among them, is written as "handle" and its
        // value.
        log_.line("image " + n(c) + " " +
                  (known != imageNumbers_.end() ? n(known->second) : "handle " + n(static_cast<int64_t>(image))));
        t_.setImage(c, image);
    }
    void setText(int c, const std::string& s) override {
        if (t_.text(c) != s) log_.line("text " + n(c) + " " + traceText(s));
        t_.setText(c, s);
    }
    std::string text(int c) override { return t_.text(c); }
    void setEnabled(int c, bool on) override {
        if (t_.enabled(c) != on) log_.line(std::string(on ? "enable " : "disable ") + n(c));
        t_.setEnabled(c, on);
    }
    bool enabled(int c) override { return t_.enabled(c); }
    void resizeControl(int c, int x, int y, int w, int h) override {
        log_.line("control " + n(c) + " resize " + n(x) + "," + n(y) + " " + n(w) + "x" + n(h));
        t_.resizeControl(c, x, y, w, h);
    }
    void setTextColor(int c, uint32_t rgb) override { t_.setTextColor(c, rgb); }
    void setBackColor(int c, uint32_t rgb) override { t_.setBackColor(c, rgb); }
    void setTooltip(int c, const std::string& s) override { t_.setTooltip(c, s); }
    void clearList(int c) override {
        log_.line("list " + n(c) + " clear");
        t_.clearList(c);
    }
    void addListItem(int c, const std::string& s) override {
        log_.line("list " + n(c) + " add " + traceText(s));
        t_.addListItem(c, s);
    }
    int listCount(int c) override { return t_.listCount(c); }
    std::string listItem(int c, int i) override { return t_.listItem(c, i); }

    ToolkitEvent pollEvent() override {
        // Every pass of a loop begins with one poll: the time from one to the next is how long
        // the pass before took, its sleep included. A long one is a window that froze.
        const auto now = std::chrono::steady_clock::now();
        // The first poll has no earlier one to measure from and writes no pass line. The time is
        // taken before the inner poll, so time spent inside that poll counts towards the pass it
        // begins. Polls at 1000 ms and 1101 ms give "pass 101".
        if (lastPoll_)
            log_.line("pass " + n(std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastPoll_).count()));
        lastPoll_ = now;
        ToolkitEvent e = t_.pollEvent();
        // Code 0 writes no event line, though the pass line above is still written. A drop gives
        // two lines, the event and then its text.
        if (e.code != 0) log_.line("event " + n(e.code) + " " + n(e.object) + " " + n(e.type));
        if (e.code == DropEvent) log_.line("drop " + n(e.object) + " " + traceText(t_.droppedText()));
        return e;
    }
    void setDropFilter(DropFilter filter) override { t_.setDropFilter(std::move(filter)); }
    std::string droppedText() override { return t_.droppedText(); }
    void addTimer(int w, int timer, int ms) override {
        log_.line("timer add " + n(timer) + " " + n(ms));
        t_.addTimer(w, timer, ms);
    }
    void removeTimer(int w, int timer) override {
        log_.line("timer remove " + n(timer));
        t_.removeTimer(w, timer);
    }
    uint64_t decodeImage(int image, const unsigned char* data, size_t size) override {
        const uint64_t handle = t_.decodeImage(image, data, size);
        // A result of 0 is not recorded. If a handle value comes back for another image, the newer
        // number replaces the older one.
        if (handle != 0) imageNumbers_[handle] = image;
        return handle;
    }
    bool loadFont(int f, const std::string& face, int points, int flags) override {
        return t_.loadFont(f, face, points, flags);
    }
    void drawText(int w, int x, int y, const std::string& s, int font, uint32_t fg, uint32_t bg) override {
        log_.line("draw " + n(w) + " " + n(x) + "," + n(y) + " " + traceText(s));
        t_.drawText(w, x, y, s, font, fg, bg);
    }
    MonitorRect monitor(int i) override { return t_.monitor(i); }
    std::string openFileDialog(const std::string& title, const std::string& folder, const std::string& filter,
                               int preset) override {
        // The answer is part of the line, so nothing is logged until the dialog has returned.
        std::string answer = t_.openFileDialog(title, folder, filter, preset);
        log_.line("dialog " + traceText(title) + " -> " + traceText(answer));
        return answer;
    }
    void messageBox(const std::string& title, const std::string& s) override {
        log_.line("message " + traceText(title) + " " + traceText(s));
        t_.messageBox(title, s);
    }
    void closeDialogs() override {
        log_.line("close dialogs");
        t_.closeDialogs();
    }
    int popupMenu(int w, const std::vector<MenuRow>& rows) override {
        std::string shown;
        // Submenus stay flat in the row order, for example "Open | Sort > | (*) Name | <".
        for (const MenuRow& row : rows) shown += (shown.empty() ? "" : " | ") + menuRowText(row);
        log_.line("menu " + n(w) + " " + shown);
        const int chosen = t_.popupMenu(w, rows);
        // The result is used as an index into rows, counting submenu rows and their ends too.
        // Anything outside the range, such as -1, is logged as the bare number, which keeps
        // rows[chosen] from being read out of bounds.
        log_.line("menu chosen " + n(chosen) +
                  (chosen >= 0 && chosen < static_cast<int>(rows.size()) ? " " + traceText(rows[chosen].label) : ""));
        return chosen;
    }

private:
    // Both references are borrowed: the inner toolkit and the log must outlive this object.
    Toolkit& t_;
    TraceLog& log_;
    std::map<uint64_t, int> imageNumbers_;
    // Empty until the first pollEvent.
    std::optional<std::chrono::steady_clock::time_point> lastPoll_;
};

}  // namespace

std::unique_ptr<TraceLog> TraceLog::fromEnvironment() {
    const char* path = std::getenv("ORLINA_TRACE");
    // An empty value counts as unset.
    if (!path || !*path) return nullptr;
    // Append mode keeps the lines of earlier runs.
    std::FILE* file = std::fopen(path, "a");
    if (!file) return nullptr;
    // The log now owns the file and closes it in its destructor.
    return std::make_unique<TraceLog>(file);
}

TraceLog::~TraceLog() {
    if (file_) std::fclose(file_);
}

// The lock keeps a text and its line break together when several threads log. fputs stops at the
// first NUL, so text from outside has to come through traceText, which escapes it. The flush after
// each line hands it to the system at once, so lines already written survive a crash of the
// process.
void TraceLog::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

int TracingMediaDevice::sendString(const std::string& command, char* reply, size_t size) {
    int code = inner_.sendString(command, reply, size);
    // The reply is read just when the command returned 0, and strnlen stops at the buffer size
    // even if no NUL was written. With a buffer, a reply "ok" is logged as -> 0 "ok" and a failure
    // with code 5 as -> 5 ""; with no buffer the quotes are left out.
    std::string answer = (reply && size > 0 && code == 0) ? std::string(reply, strnlen(reply, size)) : std::string();
    log_.line("device " + traceText(command) + " -> " + std::to_string(code) + (reply ? " \"" + traceText(answer) + "\"" : ""));
    return code;
}

bool TracingMediaDevice::prepareNext(const std::string& alias, const std::string& path) {
    bool prepared = inner_.prepareNext(alias, path);
    log_.line("prepare " + traceText(alias) + " \"" + traceText(path) + "\" -> " + (prepared ? "1" : "0"));
    return prepared;
}

void TracingMediaDevice::dropNext(const std::string& alias) {
    inner_.dropNext(alias);
    // Shares the first word and alias with the prepareNext line, so one search finds both ends of
    // a prepared track.
    log_.line("prepare " + traceText(alias) + " dropped");
}

// The caller owns just the wrapper; inner and log stay with their owners and must live longer than
// it.
std::unique_ptr<Toolkit> makeTracingToolkit(Toolkit& inner, TraceLog& log) {
    return std::make_unique<TracingToolkit>(inner, log);
}

}  // namespace orlina
