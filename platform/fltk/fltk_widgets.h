// The FLTK widgets behind the eight control kinds. Each reports only what a user does; a
// change made from code never reaches the event queue. Widgets live in device pixels.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Repeat_Button.H>
#include <FL/Fl_Slider.H>

#include <cstdint>
#include <string>

#include "platform/fltk/fltk_events.h"

namespace orlina::fltk {

// The face and size of every control's own text, in logical pixels (display_scale.h). The
// layout's texts were measured in a narrower system font: at 10 pixels Liberation Sans fits a
// file line of "File:" and 52 characters, and the position line with its 52 spaces, on one line
// of their text controls.
constexpr Fl_Font ControlFont = FL_FREE_FONT;
constexpr int ControlFontSize = 10;

// A text as FLTK shows it in a label: valid UTF-8 (else Windows-1252), a carriage return or a
// CR LF pair as a line break, and the characters FLTK would take as markup made literal
// ('@' starts a symbol; '&' marks a shortcut in button labels).
std::string labelText(const std::string& bytes, bool shortcutLabel);

// Paints the window again under a widget's area, all overlapping controls and drawn texts in
// their order, so that a widget without a background of its own never leaves stale pixels.
void repaintArea(Fl_Widget* widget);

// Text control: a label that wraps, left-aligned or centred, on the window's background.
class TextControl : public Fl_Box {
public:
    TextControl(int x, int y, int w, int h, bool centred);
    void setShown(const std::string& bytes);
    const std::string& shown() const { return shown_; }

protected:
    void draw() override;

private:
    std::string shown_;
    bool centred_;
};

// Frame: an engraved rectangle with its caption set into the top edge.
class FrameControl : public Fl_Widget {
public:
    FrameControl(int x, int y, int w, int h);
    void setShown(const std::string& bytes);

protected:
    void draw() override;

private:
    std::string shown_;
};

class SliderControl : public Fl_Slider, public EventSource {
public:
    SliderControl(int x, int y, int w, int h, bool vertical);
    // The range in the player's terms: a vertical slider has its maximum at the top.
    void setRange(int64_t min, int64_t max);
    void setPosition(int64_t value);
    int64_t position() const;
    int64_t minimum64() const { return min_; }
    bool vertical() const { return vertical_; }

protected:
    void draw() override;
    void value_damage() override;

private:
    static void changed(Fl_Widget* w, void*);
    bool vertical_;
    int64_t min_ = 0, max_ = 0;
};

class ImageControl : public Fl_Widget, public EventSource {
public:
    ImageControl(int x, int y, int w, int h);
    // Takes the image's size; nullptr leaves the control empty at its present size.
    void setPicture(Fl_RGB_Image* image);

protected:
    void draw() override;
    int handle(int event) override;

private:
    Fl_RGB_Image* picture_ = nullptr;
};

class CheckControl : public Fl_Check_Button, public EventSource {
public:
    CheckControl(int x, int y, int w, int h);

protected:
    void draw() override;

private:
    static void changed(Fl_Widget* w, void*);
};

// Spin box: an input and two arrow buttons. The arrows step the value by one within the range
// and report +1 or -1; typing into an editable one reports 0. The value follows the text
// whenever the text is a whole number.
class SpinControl : public Fl_Group, public EventSource {
public:
    SpinControl(int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly, bool numeric);
    void resize(int x, int y, int w, int h) override;
    int64_t value() const { return value_; }
    void setValue(int64_t value);
    void setMaximum(int64_t max) { max_ = max; }
    const std::string& text() const { return text_; }
    void setText(const std::string& bytes);
    void step(int direction);
    Fl_Input* input() const { return input_; }

private:
    static void arrowPressed(Fl_Widget* w, void* direction);
    static void typed(Fl_Widget* w, void*);
    void takeNumberFrom(const std::string& text);
    void layout();

    Fl_Input* input_ = nullptr;
    Fl_Repeat_Button* up_ = nullptr;
    Fl_Repeat_Button* down_ = nullptr;
    int64_t min_, max_, value_;
    std::string text_;
};

// List: single selection, 0-based rows, -1 for none; reports a left click on a row (0), whether
// or not it changes the selection, any other change of the selection (0) and a double click on
// a row (2).
class ListControl : public Fl_Hold_Browser, public EventSource {
public:
    ListControl(int x, int y, int w, int h);
    int selected() const { return value() - 1; }
    void select(int row);

protected:
    int handle(int event) override;
};

class ProgressControl : public Fl_Progress {
public:
    ProgressControl(int x, int y, int w, int h);
    void setRange(int64_t min, int64_t max);
    void setPosition(int64_t value);
    int64_t position() const { return position_; }
    int64_t minimum64() const { return min_; }

private:
    int64_t min_ = 0, max_ = 0, position_ = 0;
};

}  // namespace orlina::fltk
