// The toolkit on FLTK 1.3 over X11: windows, the eight control kinds, the event queue, timers,
// decoded images, fonts, kept drawn texts, monitors, the two dialogs and the popup menu.
#pragma once

#include <FL/Enumerations.H>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/fltk/fltk_events.h"
#include "platform/fltk/image_decoder.h"
#include "platform/instance_lock.h"
#include "platform/toolkit.h"

class Fl_RGB_Image;
class Fl_Widget;

namespace orlina {

namespace fltk {
class PlayerWindow;
}

class FltkToolkit : public Toolkit {
public:
    FltkToolkit();
    ~FltkToolkit() override;
    FltkToolkit(const FltkToolkit&) = delete;
    FltkToolkit& operator=(const FltkToolkit&) = delete;

    // Listens for a newer instance: the lock's own thread hands each message over and wakes the
    // main thread, whose FLTK loop, or the GTK loop of an open file dialog, then gives a
    // registered message name to the window callback as (0, its number, 0, 0).
    // May be called before the lock is taken; nullptr stops listening.
    void watchInstance(InstanceLock* lock);

    // Wakes the main thread's waitForEvent from any thread, at any time, even before a toolkit
    // exists or after it is gone (the wake is then kept for the next wait, or dropped): the
    // backends' threads call it when they have something for the main loop. Never blocks.
    static void wakeFromAnyThread();
    // Watches a descriptor for reading: while it is readable, waitForEvent returns, after
    // `readable` has run on the main thread (which must take what is there, or the wait keeps
    // returning). For the connections of other backends, such as the media keys' own X
    // connection. One watch a descriptor; a negative one is ignored.
    void watchDescriptor(int fd, std::function<void()> readable);

    // Where the drawing at twice the size of an image's bytes lies, as {data, size}; {nullptr, 0}
    // when there is none. Asked by decodeImage on a HiDPI screen (display_scale.h); without it,
    // or for bytes it does not know, a picture is shown with its pixels doubled.
    using DoubleSizeImages = std::function<std::pair<const unsigned char*, size_t>(const unsigned char*, size_t)>;
    void setDoubleSizeImages(DoubleSizeImages lookup);

    // The FLTK face and device pixel size a loaded font number draws with; FL_HELVETICA, 0 when none.
    std::pair<Fl_Font, int> fontOf(int font) const;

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
    void resizeWindow(int window, int x, int y, int width, int height) override;
    uint64_t windowHandle(int window) override;
    void setSmartRefresh(int window, bool on) override;
    void setTopmost(int window, bool on) override;
    void repaintWindow(int window) override;
    int activeWindow() override;
    int64_t registerMessage(const std::string& name) override;
    void setWindowCallback(WindowCallback callback) override;

    void createFrame(int control, int x, int y, int w, int h, const std::string& caption) override;
    void createText(int control, int x, int y, int w, int h, const std::string& text, bool centred) override;
    void createSlider(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool vertical) override;
    void createImage(int control, int x, int y, int w, int h, uint64_t image) override;
    void createCheckBox(int control, int x, int y, int w, int h, const std::string& caption) override;
    void createSpin(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly,
                    bool numeric) override;
    void createList(int control, int x, int y, int w, int h) override;
    void createProgress(int control, int x, int y, int w, int h, int64_t min, int64_t max) override;

    int64_t state(int control) override;
    void setState(int control, int64_t value) override;
    void setMaximum(int control, int64_t max) override;
    void setImage(int control, uint64_t image) override;
    void setText(int control, const std::string& text) override;
    std::string text(int control) override;
    void setEnabled(int control, bool enabled) override;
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
    bool waitForEvent(int timeoutMs) override;
    void setDropFilter(DropFilter filter) override;
    std::string droppedText() override;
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
    void closeDialogs() override;
    int popupMenu(int window, const std::vector<MenuRow>& rows) override;

private:
    void watchWakes();
    void unwatchDescriptors();
    static void descriptorReadable(int fd, void* data);
    enum class Kind { Frame, Text, Slider, Image, CheckBox, Spin, List, Progress };

    struct Window {
        fltk::PlayerWindow* widget = nullptr;
        std::string title;  // as given
        bool resizable = false;
        // Set when the window manager left a move undone for the whole wait: later moves are
        // asked for without waiting until one of them is seen done.
        bool movesRefused = false;
        int askedX = 0, askedY = 0;  // client position of the last move asked for
    };

    struct Control {
        Kind kind = Kind::Text;
        int window = 0;
        Fl_Widget* widget = nullptr;
        std::string text;  // as given
        std::deque<std::string> items;  // list rows as given
        bool backSet = false;  // keeps its own background when the window's colour changes
    };

    struct Image {
        DecodedImage pixels;
        std::unique_ptr<Fl_RGB_Image> picture;
    };

    struct Timer {
        fltk::EventQueue* queue = nullptr;
        int timer = 0;
        double seconds = 0;
    };

    struct Font {
        Fl_Font face = FL_HELVETICA;
        int pixels = 0;
    };

    // The outer position of a window as last read from the X server. It holds until an event
    // tells that the window moved, was resized or reparented, or its frame changed.
    struct Position {
        int x = 0;
        int y = 0;
        std::chrono::steady_clock::time_point read;
    };

    void dismissMenu();
    static int closeDuringMenu(void* event, void* data);
    static void timerFired(void* data);
    static void instanceWoken(int fd, void* data);
    static int instanceCalledFromGtk(void* data);
    void instanceMessage(const std::string& message);  // on the lock's thread
    void takeInstanceMessages();
    static int forgetMovedPositions(void* event, void* data);

    Window* findWindow(int window);
    Control* findControl(int control);
    // Adds a new control to the window opened last, replacing one of the same number.
    Control* addControl(int control, Kind kind, Fl_Widget* widget);
    void removeControl(int control);
    void placeWindow(Window& w, int x, int y, int width, int height);
    Position framePosition(Window& w);
    Fl_RGB_Image* pictureOf(uint64_t image);

    fltk::EventQueue queue_;
    std::map<int, Window> windows_;
    std::map<int, Control> controls_;
    std::map<std::pair<int, int>, std::unique_ptr<Timer>> timers_;
    std::map<uint64_t, Image> images_;
    std::map<int, Font> fonts_;
    std::deque<std::string> fontNames_;  // FLTK keeps the pointers it is given
    std::map<std::string, int64_t> messages_;
    int64_t nextMessage_ = 0xC000;
    uint64_t nextImage_ = 1;
    int lastOpened_ = -1;
    int lastActive_ = -1;
    WindowCallback callback_;
    DoubleSizeImages doubleSize_;
    InstanceLock* instance_ = nullptr;
    // The lock's thread writes a byte here after queueing a message; FLTK watches the other end.
    int instanceWake_[2] = {-1, -1};
    // The descriptors of watchDescriptor, with what runs when each is readable.
    std::map<int, std::unique_ptr<std::function<void()>>> watched_;
    std::mutex inboxMutex_;
    std::vector<std::string> inbox_;
    unsigned gtkCall_ = 0;  // a call queued in GTK's loop for the inbox, not yet run
    // Set once the dialogs were closed for the program's end: no new one opens after that.
    bool dialogsClosed_ = false;
    bool menuOpen_ = false;  // popupMenu is waiting for a choice
    std::map<unsigned long, Position> positions_;  // by X window
    // When a frame was last placed, moved or reported changed by the X server.
    std::chrono::steady_clock::time_point lastFrameChange_;
};

}  // namespace orlina
