// The queue the FLTK callbacks fill and pollEvent empties, one event at a time.
#pragma once

#include <deque>

#include "app/constants.h"
#include "platform/toolkit.h"

namespace orlina::fltk {

class EventQueue {
public:
    void push(int code, int object, int type) { events_.push_back(ToolkitEvent{code, object, type}); }
    bool empty() const { return events_.empty(); }
    ToolkitEvent take() {
        if (events_.empty()) return {};
        ToolkitEvent e = events_.front();
        events_.pop_front();
        return e;
    }

private:
    std::deque<ToolkitEvent> events_;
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
