#include "platform/fltk/fltk_window.h"
#include "platform/toolkit.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

namespace orlina::fltk {

PlayerWindow::PlayerWindow(int number, int x, int y, int w, int h, EventQueue* queue, int* activeSlot)
    : Fl_Double_Window(x, y, w, h), number_(number), queue_(queue), activeSlot_(activeSlot) {
    end();
    callback(closeRequested);
}

void PlayerWindow::closeRequested(Fl_Widget* w, void*) {
    // FLTK also calls a window's callback for the Escape key; only the close box counts.
    if (Fl::event() != FL_CLOSE) return;
    auto* window = static_cast<PlayerWindow*>(w);
    window->queue_->push(CloseEvent, window->number_, 0);
}

int PlayerWindow::handle(int event) {
    if (event == FL_PUSH || event == FL_FOCUS) *activeSlot_ = number_;
    switch (event) {
        case FL_DND_ENTER:
        case FL_DND_DRAG:
            // The whole window takes the drop, never one of its controls (an editable spin box
            // would paste the text into itself). The answer goes back to the dragging program.
            if (!queue_->takesDrop(number_)) return 0;
            // FLTK hands the dropped text to the widget below the mouse.
            if (Fl::belowmouse() != this) Fl::belowmouse(this);
            return 1;
        case FL_PUSH:
            // A press that none of the controls takes lands on the frames or the background:
            // a right one there is the window's own.
            if (Fl_Double_Window::handle(event)) return 1;
            if (Fl::event_button() != FL_RIGHT_MOUSE) return 0;
            queue_->push(WindowRightClickEvent, number_, 0);
            return 1;
        case FL_DND_LEAVE:
            return 1;
        case FL_DND_RELEASE:
            return queue_->takesDrop(number_) ? 1 : 0;
        case FL_PASTE:
            // Only a drop pastes into the window itself; asked again, for a dialog may have
            // opened since the drop was taken.
            if (queue_->takesDrop(number_))
                queue_->pushDrop(number_, std::string(Fl::event_text() ? Fl::event_text() : "",
                                                      static_cast<size_t>(std::max(Fl::event_length(), 0))));
            return 1;
        default:
            return Fl_Double_Window::handle(event);
    }
}

void PlayerWindow::addText(DrawnText text) {
    fl_font(text.face, text.size);
    text.w = static_cast<int>(std::ceil(fl_width(text.shown.c_str())));
    text.h = fl_height();
    // A text that the new one covers completely can never show again: drop it, so that a
    // banner redrawn every half second does not grow the list.
    std::erase_if(texts_, [&](const DrawnText& old) {
        return old.x >= text.x && old.y >= text.y && old.x + old.w <= text.x + text.w &&
               old.y + old.h <= text.y + text.h;
    });
    texts_.push_back(text);
    damage(FL_DAMAGE_ALL, text.x, text.y, text.w, text.h);
}

void PlayerWindow::draw() {
    Fl_Double_Window::draw();
    for (const DrawnText& t : texts_) {
        fl_color(t.paper);
        fl_rectf(t.x, t.y, t.w, t.h);
        fl_font(t.face, t.size);
        fl_color(t.ink);
        fl_draw(t.shown.c_str(), t.x, t.y + t.h - fl_descent());
    }
}

}  // namespace orlina::fltk
