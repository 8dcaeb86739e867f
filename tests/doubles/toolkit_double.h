// A toolkit that keeps every window, control, image, title and drawn text in memory, so that logic
// tests can read what the player shows, queue the events a user would cause and answer dialogs.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/toolkit.h"

namespace orlina::testing {

// Decides how setState treats a value: sliders and progress bars clamp it, lists check it against
// their items, and the other kinds store it as it is.
enum class ControlKind { Frame, Text, Slider, Image, CheckBox, Spin, List, Progress };

// One record for all kinds of control; fields that a kind does not use keep their defaults.
struct FakeControl {
    ControlKind kind = ControlKind::Text;
    int window = 0;
    int x = 0, y = 0, w = 0, h = 0;
    // Bounds for sliders, spin boxes and progress bars. setState does not enforce them on a spin
    // box.
    int64_t min = 0, max = 0;
    int64_t value = 0;  // slider, check box, spin, list selection, progress
    uint64_t image = 0;
    std::string text;
    bool enabled = true;
    bool centred = false, vertical = false, readOnly = false, numeric = false;
    std::string tooltip;
    uint32_t textColor = 0, backColor = 0;
    // Set together with the colours above, since 0 is itself a valid colour.
    bool textColorSet = false, backColorSet = false;
    std::vector<std::string> items;
};

// openWindow fills this by position, so a field added or moved here must be matched there.
struct FakeWindow {
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
    uint32_t style = 0;
    uint32_t color = 0;
    // The two flags are adjacent and of the same type, so swapping them would still compile while
    // openWindow filled the wrong one.
    bool topmost = false;
    bool smartRefresh = false;
    WindowState state = WindowState::Normal;
};

// One drawText call, with its fields in the order that drawText fills them. Entries are added and
// not replaced, so a spot drawn twice has two.
struct DrawnText {
    int window = 0, x = 0, y = 0;
    std::string text;
    int font = 0;
    uint32_t textRgb = 0, backRgb = 0;
};

// The arguments of one openFileDialog call, kept so that a test can check what the user would have
// been offered.
struct DialogCall {
    std::string title, startFolder, filter;
    int presetPattern = 0;
};

// What loadFont was asked for; no font is opened, so any face name is accepted.
struct FakeFont {
    std::string face;
    int points = 0, flags = 0;
};

class ToolkitDouble : public Toolkit {
public:
    // What the player did, one line per call that changes something, for order tests.
    std::vector<std::string> log;

    std::map<int, FakeWindow> windows;
    std::map<int, FakeControl> controls;
    std::vector<int> creationOrder;
    std::map<int, int> timers;  // timer number -> interval
    std::map<int, uint64_t> images;
    std::map<int, FakeFont> fonts;
    std::vector<DrawnText> drawn;
    std::vector<MonitorRect> monitors{{0, 0, 1280, 1024}};
    std::deque<ToolkitEvent> events;
    std::deque<std::string> dialogAnswers;
    std::vector<DialogCall> dialogs;
    std::vector<std::pair<std::string, std::string>> messageBoxes;
    WindowCallback callback;
    DropFilter dropFilter;
    std::deque<std::string> dropTexts;  // one for each DropEvent queued
    std::string lastDrop;
    int active = 0;
    bool failOpen = false;
    // Every popup menu opened, with its window, and how it is answered: the test's function,
    // given the rows, returns the index chosen (-1 dismissed); without one, every menu is dismissed.
    std::vector<std::pair<int, std::vector<MenuRow>>> menus;
    std::function<int(const std::vector<MenuRow>&)> menuAnswer;

    // Helpers for tests.
    void queueControlEvent(int control, int type = 0) { events.push_back({13100, control, type}); }
    void queueClose(int window) { events.push_back({13116, window, 0}); }
    void queueTimer(int timer) { events.push_back({13110, timer, 0}); }
    void queueWindowRightClick(int window) { events.push_back({WindowRightClickEvent, window, 0}); }
    // A drop onto a window, as the real toolkit reports it: asked of the filter first, and
    // queued only when taken. Returns whether it was taken.
    bool dropOnto(int window, const std::string& text);
    // A user's click on a check box: it toggles itself and reports the click.
    void clickCheckBox(int control);
    // A user's move of a slider or a step of a spin box: the state changes, then the event.
    void userSetState(int control, int64_t value, int type = 0);
    const DrawnText* lastDrawnAt(int x, int y) const;
    std::string lastLogMatching(const std::string& prefix) const;
    void clearLog() { log.clear(); }

    bool openWindow(int window, int x, int y, int width, int height, const std::string& title,
                    uint32_t style) override;
    void closeWindow(int window) override;
    bool windowExists(int window) override;
    void setWindowTitle(int window, const std::string& title) override;
    std::string windowTitle(int window) override;
    void setWindowColor(int window, uint32_t rgb) override;
    int windowX(int window) override;
    int windowY(int window) override;
    int windowWidth(int window) override;
    int windowHeight(int window) override;
    WindowState windowState(int window) override;
    // Passing KeepValue for a position or a side leaves that one unchanged.
    void resizeWindow(int window, int x, int y, int width, int height) override;
    uint64_t windowHandle(int window) override;
    void setSmartRefresh(int window, bool on) override;
    void setTopmost(int window, bool on) override;
    void repaintWindow(int window) override;
    int activeWindow() override;
    int64_t registerMessage(const std::string& name) override;
    void setWindowCallback(WindowCallback cb) override;

    void createFrame(int control, int x, int y, int w, int h, const std::string& caption) override;
    void createText(int control, int x, int y, int w, int h, const std::string& text, bool centred) override;
    void createSlider(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool vertical) override;
    void createImage(int control, int x, int y, int w, int h, uint64_t image) override;
    void createCheckBox(int control, int x, int y, int w, int h, const std::string& caption) override;
    void createSpin(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly,
                    bool numeric) override;
    void createList(int control, int x, int y, int w, int h) override;
    void createProgress(int control, int x, int y, int w, int h, int64_t min, int64_t max) override;

    // Gives 0 for an unknown control, which looks the same as a control whose value is 0.
    int64_t state(int control) override;
    void setState(int control, int64_t value) override;
    void setMaximum(int control, int64_t max) override;
    void setImage(int control, uint64_t image) override;
    void setText(int control, const std::string& text) override;
    std::string text(int control) override;
    void setEnabled(int control, bool enabled) override;
    // False for an unknown control as well as for a disabled one.
    bool enabled(int control) override;
    void resizeControl(int control, int x, int y, int w, int h) override;
    void setTextColor(int control, uint32_t rgb) override;
    void setBackColor(int control, uint32_t rgb) override;
    void setTooltip(int control, const std::string& text) override;
    void clearList(int control) override;
    void addListItem(int control, const std::string& text) override;
    int listCount(int control) override;
    std::string listItem(int control, int index) override;

    ToolkitEvent pollEvent() override;
    void setDropFilter(DropFilter filter) override { dropFilter = std::move(filter); }
    std::string droppedText() override { return lastDrop; }
    void addTimer(int window, int timer, int intervalMs) override;
    void removeTimer(int window, int timer) override;
    uint64_t decodeImage(int image, const unsigned char* data, size_t size) override;
    bool loadFont(int font, const std::string& face, int points, int flags) override;
    void drawText(int window, int x, int y, const std::string& text, int font, uint32_t textRgb,
                  uint32_t backRgb) override;
    MonitorRect monitor(int index) override;
    std::string openFileDialog(const std::string& title, const std::string& startFolder, const std::string& filter,
                               int presetPattern) override;
    void messageBox(const std::string& title, const std::string& text) override;
    int popupMenu(int window, const std::vector<MenuRow>& rows) override;

private:
    // Null for an unknown number. The pointer stays valid until that control is erased by closing
    // its window.
    FakeControl* find(int control);
    // Shared first step of the create methods. It can decline when no window is open, so they look
    // the control up again before filling in the rest.
    void create(int control, ControlKind kind, int x, int y, int w, int h);
    // Takes the controls created next. It follows openWindow and not active, so changing active
    // does not redirect them.
    int lastWindow_ = -1;
    // 0xC000 is where Windows starts the range for registered message names.
    int64_t nextMessage_ = 0xC000;
    std::map<std::string, int64_t> messages_;
};

}  // namespace orlina::testing
