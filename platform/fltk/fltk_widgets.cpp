#include "platform/fltk/fltk_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "platform/linux/display_scale.h"
#include "platform/linux/display_text.h"
#include "platform/toolkit.h"

namespace orlina::fltk {

namespace {

constexpr unsigned long DoubleClickMs = 500;

// Shown text with a carriage return, alone or before a line feed, as one line break.
std::string withLineBreaks(const std::string& bytes) {
    const std::string text = displayText(bytes);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The spin box's field: the arrow keys step like the arrow buttons.
class SpinField : public Fl_Input {
public:
    SpinField(int x, int y, int w, int h, bool numeric) : Fl_Input(x, y, w, h) {
        if (numeric) type(FL_INT_INPUT);
    }

    int handle(int event) override {
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
            static_cast<SpinControl*>(parent())->step(Fl::event_key() == FL_Up ? 1 : -1);
            return 1;
        }
        return Fl_Input::handle(event);
    }
};

Fl_Color inkOf(const Fl_Widget* w) { return w->active_r() ? w->labelcolor() : fl_inactive(w->labelcolor()); }

}  // namespace

std::string labelText(const std::string& bytes, bool shortcutLabel) {
    std::string out;
    for (char c : withLineBreaks(bytes)) {
        if (c == '@' || (c == '&' && shortcutLabel)) out += c;
        out += c;
    }
    return out;
}

void repaintArea(Fl_Widget* widget) {
    Fl_Window* window = widget->window();
    if (!window) return;
    window->damage(FL_DAMAGE_ALL, widget->x(), widget->y(), widget->w(), widget->h());
}

// --- text and frame ---

TextControl::TextControl(int x, int y, int w, int h, bool centred) : Fl_Box(x, y, w, h), centred_(centred) {
    box(FL_NO_BOX);
    labelfont(ControlFont);
    labelsize(toDevice(ControlFontSize));
}

void TextControl::setShown(const std::string& bytes) {
    // The main loop sets some texts again in every pass: the same text draws nothing new.
    std::string shown = withLineBreaks(bytes);
    if (shown == shown_) return;
    shown_ = std::move(shown);
    repaintArea(this);
}

void TextControl::draw() {
    draw_box();
    if (shown_.empty()) return;
    fl_font(labelfont(), labelsize());
    fl_color(inkOf(this));
    const Fl_Align align = FL_ALIGN_TOP | (centred_ ? 0 : FL_ALIGN_LEFT) | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP;
    // No symbol markup: a file name may hold any character.
    fl_draw(shown_.c_str(), x(), y(), w(), h(), align, nullptr, 0);
}

FrameControl::FrameControl(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
    box(FL_NO_BOX);
    labelfont(ControlFont);
    labelsize(toDevice(ControlFontSize));
}

void FrameControl::setShown(const std::string& bytes) {
    std::string shown = withLineBreaks(bytes);
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    if (shown == shown_) return;
    shown_ = std::move(shown);
    repaintArea(this);
}

void FrameControl::draw() {
    fl_font(labelfont(), labelsize());
    const int textHeight = fl_height();
    const int top = y() + textHeight / 2;
    fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), std::max(0, h() - textHeight / 2), color());
    if (shown_.empty()) return;
    const int textWidth = static_cast<int>(std::ceil(fl_width(shown_.c_str())));
    fl_push_clip(x(), y(), w(), h());
    fl_color(color());
    fl_rectf(x() + toDevice(6), y(), textWidth + toDevice(4), textHeight);
    fl_color(inkOf(this));
    fl_draw(shown_.c_str(), x() + toDevice(8), y() + textHeight - fl_descent());
    fl_pop_clip();
}

// --- slider ---

SliderControl::SliderControl(int x, int y, int w, int h, bool vertical)
    : Fl_Slider(x, y, w, h), vertical_(vertical) {
    type(vertical ? FL_VERT_NICE_SLIDER : FL_HOR_NICE_SLIDER);
    box(FL_NO_BOX);
    step(1);
    callback(changed);
    when(FL_WHEN_CHANGED);
}

void SliderControl::setRange(int64_t min, int64_t max) {
    min_ = min;
    max_ = max;
    // An empty range would put FLTK's knob in the middle; the knob of a slider with nowhere to
    // go sits at its minimum end. position() keeps the value within the real range.
    const double low = static_cast<double>(min);
    const double high = static_cast<double>(max > min ? max : min + 1);
    // FLTK puts minimum() at the top of a vertical slider; the player wants the maximum there.
    if (vertical_)
        bounds(high, low);
    else
        bounds(low, high);
    setPosition(position());
}

void SliderControl::setPosition(int64_t v) {
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    value(static_cast<double>(v));
    repaintArea(this);
}

int64_t SliderControl::position() const {
    return std::clamp<int64_t>(std::llround(value()), std::min(min_, max_), std::max(min_, max_));
}

void SliderControl::draw() {
    // The window's colour behind it, also when disabled: FLTK would grey a box of its own.
    fl_rectf(x(), y(), w(), h(), color());
    Fl_Slider::draw();
}

void SliderControl::value_damage() { repaintArea(this); }

void SliderControl::changed(Fl_Widget* w, void*) { static_cast<SliderControl*>(w)->emit(EventLeftClick); }

// --- image ---

ImageControl::ImageControl(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { box(FL_NO_BOX); }

void ImageControl::setPicture(Fl_RGB_Image* image) {
    repaintArea(this);
    picture_ = image;
    if (image) size(image->w(), image->h());
    repaintArea(this);
}

void ImageControl::draw() {
    // Drawn on the window's colour, so that a translucent picture never blends with itself.
    fl_color(color());
    fl_rectf(x(), y(), w(), h());
    if (picture_) picture_->draw(x(), y());
}

int ImageControl::handle(int event) {
    switch (event) {
        case FL_PUSH:
            if (Fl::event_button() == FL_LEFT_MOUSE) {
                // FLTK takes a second press on the same spot within a whole second for a
                // double-click, which would swallow Pause pressed again to resume at once. Half a
                // second, the usual double-click time, by the X server's clock of the presses.
                static unsigned long lastPress = 0;
                const bool twice = Fl::event_clicks() > 0 && fl_event_time - lastPress <= DoubleClickMs;
                lastPress = fl_event_time;
                emit(twice ? EventDoubleClick : EventLeftClick);
            } else if (Fl::event_button() == FL_RIGHT_MOUSE)
                emit(EventRightClick);
            return 1;
        case FL_RELEASE:
            return 1;
        case FL_ENTER:
        case FL_LEAVE:
            return 1;  // lets the tooltip find this control
        default:
            return Fl_Widget::handle(event);
    }
}

// --- check box ---

CheckControl::CheckControl(int x, int y, int w, int h) : Fl_Check_Button(x, y, w, h) {
    box(FL_NO_BOX);
    labelfont(ControlFont);
    labelsize(toDevice(ControlFontSize));
    callback(changed);
    when(FL_WHEN_CHANGED);
}

void CheckControl::draw() {
    // The window's colour behind it, also when disabled: FLTK would grey a box of its own, and
    // without any background a redrawn caption would darken its own edges.
    fl_rectf(x(), y(), w(), h(), color());
    Fl_Check_Button::draw();
}

void CheckControl::changed(Fl_Widget* w, void*) { static_cast<CheckControl*>(w)->emit(EventLeftClick); }

// --- spin box ---

SpinControl::SpinControl(int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly, bool numeric)
    : Fl_Group(x, y, w, h), min_(min), max_(max), value_(min) {
    begin();
    input_ = new SpinField(x, y, w, h, numeric);
    up_ = new Fl_Repeat_Button(x, y, w, h, "@8>");
    down_ = new Fl_Repeat_Button(x, y, w, h, "@2>");
    end();
    for (Fl_Repeat_Button* arrow : {up_, down_}) {
        arrow->labelsize(toDevice(7));
        arrow->visible_focus(0);
    }
    up_->callback(arrowPressed, reinterpret_cast<void*>(intptr_t{1}));
    down_->callback(arrowPressed, reinterpret_cast<void*>(intptr_t{-1}));
    input_->textfont(ControlFont);
    input_->textsize(toDevice(ControlFontSize));
    input_->readonly(readOnly ? 1 : 0);
    input_->callback(typed);
    input_->when(FL_WHEN_CHANGED);
    setValue(min);
    layout();
}

void SpinControl::resize(int x, int y, int w, int h) {
    // Not Fl_Group::resize, which would scale the parts instead of keeping the arrows' width.
    Fl_Widget::resize(x, y, w, h);
    layout();
}

void SpinControl::layout() {
    const int arrowWidth = std::min(toDevice(16), w() / 2);
    input_->resize(x(), y(), w() - arrowWidth, h());
    up_->resize(x() + w() - arrowWidth, y(), arrowWidth, h() / 2);
    down_->resize(x() + w() - arrowWidth, y() + h() / 2, arrowWidth, h() - h() / 2);
    redraw();
}

void SpinControl::setValue(int64_t v) {
    value_ = v;
    text_ = std::to_string(v);
    input_->value(text_.c_str());
}

void SpinControl::setText(const std::string& bytes) {
    text_ = bytes;
    input_->value(withLineBreaks(bytes).c_str());
    takeNumberFrom(bytes);
}

void SpinControl::takeNumberFrom(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return;
    int64_t n = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    auto [stop, error] = std::from_chars(begin, end, n);
    if (error == std::errc() && stop == end) value_ = n;
}

void SpinControl::step(int direction) {
    int64_t next = value_;
    if (direction > 0 && value_ < max_) next = value_ + 1;
    if (direction < 0 && value_ > min_) next = value_ - 1;
    setValue(next);
    // Reported also at the ends of the range: the player keeps its own counts for some spins.
    emit(direction > 0 ? EventSpinUp : EventSpinDown);
}

void SpinControl::arrowPressed(Fl_Widget* w, void* direction) {
    static_cast<SpinControl*>(w->parent())->step(static_cast<int>(reinterpret_cast<intptr_t>(direction)));
}

void SpinControl::typed(Fl_Widget* w, void*) {
    auto* spin = static_cast<SpinControl*>(w->parent());
    // FLTK may call back without a change (a refused key in a read-only field): not an edit.
    if (spin->input_->readonly() || spin->text_ == spin->input_->value()) return;
    spin->text_ = spin->input_->value();
    spin->takeNumberFrom(spin->text_);
    spin->emit(EventLeftClick);
}

// --- list ---

ListControl::ListControl(int x, int y, int w, int h) : Fl_Hold_Browser(x, y, w, h) {
    // File names may hold '@', which FLTK would take as formatting.
    format_char(0);
    textfont(ControlFont);
    textsize(toDevice(ControlFontSize));
    when(FL_WHEN_NEVER);
}

void ListControl::select(int row) {
    if (row >= 0 && row < size())
        value(row + 1);
    else
        deselect();
}

int ListControl::handle(int event) {
    const int before = value();
    const int handled = Fl_Hold_Browser::handle(event);
    // FLTK drops the selection on a click below the last row; a single-selection list keeps it.
    if (value() == 0 && before != 0) value(before);
    const bool leftPressOnRow =
        event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE && value() > 0 && find_item(Fl::event_y()) != nullptr;
    if (value() != before) {
        emit(EventLeftClick);
    } else if (leftPressOnRow && Fl::event_clicks() == 0) {
        // FLTK calls back only for a change of the selection; a click on the row already
        // selected is a click all the same (it starts that row's song again).
        emit(EventLeftClick);
    }
    if (leftPressOnRow && Fl::event_clicks() > 0) emit(EventDoubleClick);
    return handled;
}

// --- progress bar ---

ProgressControl::ProgressControl(int x, int y, int w, int h) : Fl_Progress(x, y, w, h) {
    selection_color(fl_rgb_color(6, 176, 37));
    color(FL_BACKGROUND_COLOR);
}

void ProgressControl::setRange(int64_t min, int64_t max) {
    min_ = min;
    max_ = max;
    minimum(static_cast<float>(min));
    maximum(static_cast<float>(max));
    setPosition(position_);
}

void ProgressControl::setPosition(int64_t v) {
    position_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    value(static_cast<float>(position_));
}

}  // namespace orlina::fltk
