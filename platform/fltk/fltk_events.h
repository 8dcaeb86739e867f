// The queue the FLTK callbacks fill and pollEvent empties, one event at a time.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/toolkit.h"

namespace orlina::fltk {

class EventQueue {
public:
    void push(int code, int object, int type) {
        events_.push_back(ToolkitEvent{code, object, type});
        if (code == CloseEvent && closeQueued) closeQueued();
    }
    // Called once a close request is queued: a popup menu that holds the loop must let it go.
    std::function<void()> closeQueued;
    bool empty() const { return events_.empty(); }
    bool holds(int code) const {
        for (const ToolkitEvent& e : events_) {
            if (e.code == code) return true;
        }
        return false;
    }
    ToolkitEvent take() {
        if (events_.empty()) return {};
        ToolkitEvent e = events_.front();
        events_.pop_front();
        if (e.code == DropEvent && !dropTexts_.empty()) {
            droppedText_ = std::move(dropTexts_.front());
            dropTexts_.pop_front();
        }
        return e;
    }

    // Drops: whether a window takes one now, and the drops taken, each with its text.
    void setDropFilter(DropFilter filter) { dropFilter_ = std::move(filter); }
    bool takesDrop(int window) const { return dropFilter_ && dropFilter_(window); }
    void pushDrop(int window, std::string text) {
        dropTexts_.push_back(std::move(text));
        push(DropEvent, window, 0);
    }
    // The text of the DropEvent taken last.
    const std::string& droppedText() const { return droppedText_; }

private:
    std::deque<ToolkitEvent> events_;
    DropFilter dropFilter_;
    std::deque<std::string> dropTexts_;  // one for each DropEvent still queued, in order
    std::string droppedText_;
};

// A widget that reports the user's actions as events of its control number.
struct EventSource {
    EventQueue* queue = nullptr;
    int number = 0;
    void emit(int type) const {
        if (queue) queue->push(ControlEvent, number, type);
    }
};

}  // namespace orlina::fltk
