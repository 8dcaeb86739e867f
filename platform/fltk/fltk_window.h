// The player's top-level window: double-buffered, reports its close box instead of closing,
// and keeps the texts drawn onto it so that every repaint shows them again above the controls.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Double_Window.H>

#include <string>
#include <vector>

#include "platform/fltk/fltk_events.h"

namespace orlina::fltk {

struct DrawnText {
    int x = 0, y = 0, w = 0, h = 0;  // the opaque cell the text fills
    std::string shown;
    Fl_Font face = FL_HELVETICA;
    int size = 11;
    Fl_Color ink = FL_BLACK, paper = FL_WHITE;
};

class PlayerWindow : public Fl_Double_Window {
public:
    // activeSlot receives the window number whenever the user clicks into it or it gets focus.
    PlayerWindow(int number, int x, int y, int w, int h, EventQueue* queue, int* activeSlot);

    int number() const { return number_; }
    // Measures the text in its font, keeps it above older texts and repaints its cell.
    void addText(DrawnText text);
    size_t textCount() const { return texts_.size(); }

protected:
    void draw() override;
    int handle(int event) override;

private:
    static void closeRequested(Fl_Widget* w, void*);
    int number_;
    EventQueue* queue_;
    int* activeSlot_;
    std::vector<DrawnText> texts_;
};

}  // namespace orlina::fltk
