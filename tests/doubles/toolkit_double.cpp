/*
 * Stands in for the window toolkit with maps of windows and controls keyed by number, and draws
 * nothing on a screen. Calls from the code under test change these maps, and many also add a line
 * to `log`, where a test can check what was asked and in which order. A new control belongs to the
 * window opened last and goes when that window closes, so a window has to be opened before its
 * controls are created. In the other direction the test plays the user: it changes a control or
 * drops text, which queues an event, and pollEvent hands the events out in order.
 */
#include "tests/doubles/toolkit_double.h"
#include "platform/toolkit.h"

#include <algorithm>

namespace orlina::testing {

namespace {
std::string num(int64_t v) { return std::to_string(v); }
}  // namespace

void ToolkitDouble::clickCheckBox(int control) {
    // The value flips before the event is queued, so a handler that reads the state on that event
    // sees the new value.
    if (auto* c = find(control)) c->value = c->value ? 0 : 1;
    queueControlEvent(control, 0);
}

void ToolkitDouble::userSetState(int control, int64_t value, int type) {
    // Stored as given, without the range rules of setState and without a log line, so the log
    // shows only what the program itself set.
    if (auto* c = find(control)) c->value = value;
    queueControlEvent(control, type);
}

const DrawnText* ToolkitDouble::lastDrawnAt(int x, int y) const {
    // Searched from the newest entry back, so text drawn over older text at the same point wins.
    // The window is not compared, and the result points into `drawn`, so it must not outlive that
    // entry.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (it->x == x && it->y == y) return &*it;
    return nullptr;
}

std::string ToolkitDouble::lastLogMatching(const std::string& prefix) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return *it;
    return {};
}

bool ToolkitDouble::openWindow(int window, int x, int y, int width, int height, const std::string& title,
                               uint32_t style) {
    log.push_back("openWindow " + num(window) + " " + num(x) + " " + num(y) + " " + num(width) + " " +
                  num(height) + " " + title);
    // The attempt is already logged, but a failed open leaves a window of the same number, its
    // controls and the active window as they were.
    if (failOpen) return false;
    // Reopening a number first removes its old window and controls, so none of them carry over. In
    // the log the close line then follows the open line.
    closeWindow(window);
    windows[window] = FakeWindow{x, y, width, height, title, style, 0, false, false, WindowState::Normal};
    lastWindow_ = window;
    active = window;
    return true;
}

void ToolkitDouble::closeWindow(int window) {
    if (!windows.count(window)) return;
    log.push_back("closeWindow " + num(window));
    windows.erase(window);
    for (auto it = controls.begin(); it != controls.end();) {
        if (it->second.window == window) {
            // Must come before the control is erased, because the number is read through the
            // iterator that the erase invalidates.
            creationOrder.erase(std::remove(creationOrder.begin(), creationOrder.end(), it->first),
                                creationOrder.end());
            // Erase returns the next entry, so the loop steps forward only in the other branch;
            // stepping here as well would skip a control.
            it = controls.erase(it);
        } else {
            ++it;
        }
    }
    // Closing another window leaves the active one alone. When the active one closes, the first
    // window left in the map takes over, or -1 when there is none.
    if (active == window) active = windows.empty() ? -1 : windows.begin()->first;
}

bool ToolkitDouble::windowExists(int window) { return windows.count(window) != 0; }

void ToolkitDouble::setWindowTitle(int window, const std::string& title) {
    // Logged for an unknown window too, while resizeWindow logs only windows that exist.
    log.push_back("setWindowTitle " + num(window) + " " + title);
    if (windows.count(window)) windows[window].title = title;
}

std::string ToolkitDouble::windowTitle(int window) { return windows.count(window) ? windows[window].title : ""; }

void ToolkitDouble::setWindowColor(int window, uint32_t rgb) {
    if (windows.count(window)) windows[window].color = rgb;
}

int ToolkitDouble::windowX(int window) { return windows.count(window) ? windows[window].x : 0; }
int ToolkitDouble::windowY(int window) { return windows.count(window) ? windows[window].y : 0; }
int ToolkitDouble::windowWidth(int window) { return windows.count(window) ? windows[window].width : 0; }
int ToolkitDouble::windowHeight(int window) { return windows.count(window) ? windows[window].height : 0; }

WindowState ToolkitDouble::windowState(int window) {
    return windows.count(window) ? windows[window].state : WindowState::Normal;
}

void ToolkitDouble::resizeWindow(int window, int x, int y, int width, int height) {
    if (!windows.count(window)) return;
    // The log holds the arguments as passed, including KeepValue for a side that is to stay; the
    // resulting size is in `windows`.
    log.push_back("resizeWindow " + num(window) + " " + num(x) + " " + num(y) + " " + num(width) + " " +
                  num(height));
    auto& w = windows[window];
    if (x != KeepValue) w.x = x;
    if (y != KeepValue) w.y = y;
    if (width != KeepValue) w.width = width;
    if (height != KeepValue) w.height = height;
}

// Made up from the number, so a test can predict it: window 2 gives 0x1002, which is 4098 in a
// decimal record. Zero means there is no such window.
uint64_t ToolkitDouble::windowHandle(int window) { return windows.count(window) ? 0x1000 + window : 0; }

void ToolkitDouble::setSmartRefresh(int window, bool on) {
    if (windows.count(window)) windows[window].smartRefresh = on;
}

void ToolkitDouble::setTopmost(int window, bool on) {
    log.push_back("setTopmost " + num(window) + " " + num(on));
    if (windows.count(window)) windows[window].topmost = on;
}

void ToolkitDouble::repaintWindow(int window) { log.push_back("repaintWindow " + num(window)); }

// Checked against the map because `active` may hold a number whose window does not exist.
int ToolkitDouble::activeWindow() { return windows.count(active) ? active : -1; }

int64_t ToolkitDouble::registerMessage(const std::string& name) {
    auto it = messages_.find(name);
    if (it != messages_.end()) return it->second;
    // A name gets a number on its first use and the same number afterwards, so two callers
    // registering one name agree on it.
    return messages_[name] = nextMessage_++;
}

void ToolkitDouble::setWindowCallback(WindowCallback cb) { callback = std::move(cb); }

FakeControl* ToolkitDouble::find(int control) {
    auto it = controls.find(control);
    return it == controls.end() ? nullptr : &it->second;
}

void ToolkitDouble::create(int control, ControlKind kind, int x, int y, int w, int h) {
    // With no window open, or after the last opened one has closed, no control is made and nothing
    // is logged. That is why the create methods below look the control up again before filling it
    // in.
    if (lastWindow_ < 0 || !windows.count(lastWindow_)) return;
    FakeControl c;
    c.kind = kind;
    c.window = lastWindow_;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    // A number used again gets a wholly new control, with nothing kept from the old one.
    controls[control] = c;
    creationOrder.push_back(control);
    log.push_back("create " + num(control));
}

void ToolkitDouble::createFrame(int control, int x, int y, int w, int h, const std::string& caption) {
    create(control, ControlKind::Frame, x, y, w, h);
    if (auto* c = find(control)) c->text = caption;
}

void ToolkitDouble::createText(int control, int x, int y, int w, int h, const std::string& text, bool centred) {
    create(control, ControlKind::Text, x, y, w, h);
    if (auto* c = find(control)) {
        c->text = text;
        c->centred = centred;
    }
}

void ToolkitDouble::createSlider(int control, int x, int y, int w, int h, int64_t min, int64_t max,
                                 bool vertical) {
    create(control, ControlKind::Slider, x, y, w, h);
    if (auto* c = find(control)) {
        c->min = min;
        c->max = max;
        c->value = min;
        c->vertical = vertical;
    }
}

void ToolkitDouble::createImage(int control, int x, int y, int w, int h, uint64_t image) {
    create(control, ControlKind::Image, x, y, w, h);
    if (auto* c = find(control)) c->image = image;
}

void ToolkitDouble::createCheckBox(int control, int x, int y, int w, int h, const std::string& caption) {
    create(control, ControlKind::CheckBox, x, y, w, h);
    if (auto* c = find(control)) c->text = caption;
}

void ToolkitDouble::createSpin(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly,
                               bool numeric) {
    create(control, ControlKind::Spin, x, y, w, h);
    if (auto* c = find(control)) {
        c->min = min;
        c->max = max;
        c->value = min;
        c->readOnly = readOnly;
        c->numeric = numeric;
        // A spin has both a value and a text, and they start in step; setState also updates both.
        c->text = std::to_string(min);
    }
}

void ToolkitDouble::createList(int control, int x, int y, int w, int h) {
    create(control, ControlKind::List, x, y, w, h);
    // -1 means that no row is selected; 0 would be the first row.
    if (auto* c = find(control)) c->value = -1;
}

void ToolkitDouble::createProgress(int control, int x, int y, int w, int h, int64_t min, int64_t max) {
    create(control, ControlKind::Progress, x, y, w, h);
    if (auto* c = find(control)) {
        c->min = min;
        c->max = max;
        c->value = min;
    }
}

int64_t ToolkitDouble::state(int control) {
    auto* c = find(control);
    return c ? c->value : 0;
}

void ToolkitDouble::setState(int control, int64_t value) {
    auto* c = find(control);
    if (!c) return;
    // The log shows the requested value, which the rules below may change before it is stored.
    log.push_back("setState " + num(control) + " " + num(value));
    if (c->kind == ControlKind::Spin) {
        c->value = value;
        c->text = std::to_string(value);
    } else if (c->kind == ControlKind::List) {
        // With three items, 2 selects the last one, while 3 or any negative value clears the
        // selection to -1.
        c->value = (value >= 0 && value < static_cast<int64_t>(c->items.size())) ? value : -1;
    } else if (c->kind == ControlKind::Slider || c->kind == ControlKind::Progress) {
        // setMaximum can put the maximum below the minimum, and std::clamp is undefined for such a
        // range, so the upper bound is raised to the minimum. With 0 to 100, 150 becomes 100; with
        // minimum 10 and maximum 5 the result is 10.
        c->value = std::clamp(value, c->min, std::max(c->min, c->max));
    } else {
        c->value = value;
    }
}

void ToolkitDouble::setMaximum(int control, int64_t max) {
    auto* c = find(control);
    if (!c) return;
    log.push_back("setMaximum " + num(control) + " " + num(max));
    // The present value is not adjusted: a slider at 80 whose maximum becomes 50 still reads 80
    // until the next setState.
    c->max = max;
}

void ToolkitDouble::setImage(int control, uint64_t image) {
    auto* c = find(control);
    if (!c) return;
    log.push_back("setImage " + num(control) + " " + num(static_cast<int64_t>(image)));
    c->image = image;
}

void ToolkitDouble::setText(int control, const std::string& text) {
    auto* c = find(control);
    if (!c) return;
    log.push_back("setText " + num(control) + " " + text);
    c->text = text;
    if (c->kind == ControlKind::Spin && c->numeric) {
        try {
            // Reads a leading number, so `12x` gives 12. Text without one, or with a number too
            // large, throws, and the value stays as it was while the new text is kept.
            c->value = std::stoll(text);
        } catch (...) {
        }
    }
}

std::string ToolkitDouble::text(int control) {
    auto* c = find(control);
    return c ? c->text : "";
}

void ToolkitDouble::setEnabled(int control, bool on) {
    auto* c = find(control);
    if (!c) return;
    log.push_back(std::string(on ? "enable " : "disable ") + num(control));
    c->enabled = on;
}

bool ToolkitDouble::enabled(int control) {
    auto* c = find(control);
    return c && c->enabled;
}

void ToolkitDouble::resizeControl(int control, int x, int y, int w, int h) {
    auto* c = find(control);
    if (!c) return;
    // Only the size is logged; a test of the position has to read the control's x and y.
    log.push_back("resizeControl " + num(control) + " " + num(w) + " " + num(h));
    c->x = x;
    c->y = y;
    c->w = w;
    c->h = h;
}

void ToolkitDouble::setTextColor(int control, uint32_t rgb) {
    if (auto* c = find(control)) {
        c->textColor = rgb;
        // The flag tells a colour that was set to 0, which is black, from one that was never set.
        c->textColorSet = true;
    }
}

void ToolkitDouble::setBackColor(int control, uint32_t rgb) {
    if (auto* c = find(control)) {
        c->backColor = rgb;
        c->backColorSet = true;
    }
}

void ToolkitDouble::setTooltip(int control, const std::string& text) {
    if (auto* c = find(control)) c->tooltip = text;
}

void ToolkitDouble::clearList(int control) {
    auto* c = find(control);
    if (!c) return;
    log.push_back("clearList " + num(control));
    c->items.clear();
    // The old selection would point at a row that is gone. Adding items afterwards does not select
    // any.
    c->value = -1;
}

void ToolkitDouble::addListItem(int control, const std::string& text) {
    if (auto* c = find(control)) c->items.push_back(text);
}

int ToolkitDouble::listCount(int control) {
    auto* c = find(control);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string ToolkitDouble::listItem(int control, int index) {
    auto* c = find(control);
    // An index outside the list gives an empty string, the same as a row with empty text, so
    // listCount is what tells them apart.
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[index];
}

bool ToolkitDouble::dropOnto(int window, const std::string& text) {
    // With no filter set, or one that refuses the window, the drop is turned down and no event is
    // queued.
    if (!dropFilter || !dropFilter(window)) return false;
    // The text and its event are queued as a pair, which keeps both queues in the same order for
    // pollEvent.
    dropTexts.push_back(text);
    events.push_back({13120, window, 0});
    return true;
}

ToolkitEvent ToolkitDouble::pollEvent() {
    // An empty queue gives a default event at once; the call does not wait.
    if (events.empty()) return {};
    ToolkitEvent e = events.front();
    events.pop_front();
    if (e.code == 13120 && !dropTexts.empty()) {
        // The text becomes current only when its event is taken. With `a` and `b` dropped in a
        // row, the first event sees `a` and the second `b`; setting it at the drop would show `b`
        // for both.
        lastDrop = dropTexts.front();
        dropTexts.pop_front();
    }
    return e;
}

void ToolkitDouble::addTimer(int window, int timer, int intervalMs) {
    log.push_back("addTimer " + num(window) + " " + num(timer) + " " + num(intervalMs));
    // Timers are keyed by their own number alone, so adding one again replaces its interval, even
    // from another window. No event is queued from here as time passes.
    timers[timer] = intervalMs;
}

void ToolkitDouble::removeTimer(int window, int timer) {
    log.push_back("removeTimer " + num(window) + " " + num(timer));
    timers.erase(timer);
}

uint64_t ToolkitDouble::decodeImage(int image, const unsigned char* data, size_t size) {
    // The bytes are not decoded: any non-empty data counts as an image, and image 5 gets the
    // handle 0x105. Empty or null data gives 0, which is stored as well.
    uint64_t handle = (data && size > 0) ? 0x100 + static_cast<uint64_t>(image) : 0;
    images[image] = handle;
    return handle;
}

bool ToolkitDouble::loadFont(int font, const std::string& face, int points, int flags) {
    fonts[font] = FakeFont{face, points, flags};
    return true;
}

void ToolkitDouble::drawText(int window, int x, int y, const std::string& text, int font, uint32_t textRgb,
                             uint32_t backRgb) {
    // The log line leaves out window, font and colours; those are in the `drawn` entry that
    // follows.
    log.push_back("drawText " + num(x) + " " + num(y) + " " + text);
    drawn.push_back(DrawnText{window, x, y, text, font, textRgb, backRgb});
}

MonitorRect ToolkitDouble::monitor(int index) {
    if (index < 0 || index >= static_cast<int>(monitors.size())) return {};
    return monitors[index];
}

std::string ToolkitDouble::openFileDialog(const std::string& title, const std::string& startFolder,
                                          const std::string& filter, int presetPattern) {
    dialogs.push_back(DialogCall{title, startFolder, filter, presetPattern});
    log.push_back("openFileDialog " + title);
    // Prepared answers are used up in order, one for each dialog. Once they run out, a dialog
    // returns an empty string, but the call is still recorded.
    if (dialogAnswers.empty()) return {};
    std::string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
}

void ToolkitDouble::messageBox(const std::string& title, const std::string& text) {
    log.push_back("messageBox " + title + " " + text);
    messageBoxes.emplace_back(title, text);
}

int ToolkitDouble::popupMenu(int window, const std::vector<MenuRow>& rows) {
    log.push_back("popupMenu " + std::to_string(window) + " " + std::to_string(rows.size()));
    menus.emplace_back(window, rows);
    // The test's function picks the answer from the rows it is shown; without one the menu returns
    // -1. The rows are recorded before that, so they can be checked either way.
    return menuAnswer ? menuAnswer(rows) : -1;
}

}  // namespace orlina::testing
