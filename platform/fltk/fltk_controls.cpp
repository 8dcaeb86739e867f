// The eight control kinds: creation on the window opened last, states, texts, colours, lists.
#include <FL/Fl.H>

#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/fltk_widgets.h"
#include "platform/fltk/fltk_window.h"
#include "platform/linux/display_scale.h"
#include "platform/linux/display_text.h"
#include "platform/toolkit.h"

namespace orlina {

namespace {

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the casts drop everything above, so
// 0xFF8000 gives 255, 128, 0.
Fl_Color flColour(uint32_t rgb) {
    return fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb));
}

// A list row is one line: line breaks in a name show as spaces.
std::string rowText(const std::string& bytes) {
    // Only this display copy is changed; the bytes that text() and listItem() return keep their
    // line breaks.
    std::string shown = displayText(bytes);
    for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
    return shown;
}

// The cast is unchecked: T must be the class that the create method used for the control's kind,
// so callers look at the kind first.
template <typename T>
T* as(Fl_Widget* widget) {
    return static_cast<T*>(widget);
}

}  // namespace

// Null for an unknown number, which the callers treat as nothing to do: setters return, getters
// give zero, false or an empty text. The pointer leads into controls_ and must not be used once
// the entry is erased.
FltkToolkit::Control* FltkToolkit::findControl(int control) {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : &it->second;
}

// Puts a new widget on the window opened last and records it under its number. The window is used
// here without a check, so each create method tests for it beforehand. The returned entry lets the
// creator store the caption.
FltkToolkit::Control* FltkToolkit::addControl(int control, Kind kind, Fl_Widget* widget) {
    Window* w = findWindow(lastOpened_);
    // A number already in use is taken over, even from another window; the old widget must go
    // first, while its entry can still lead to it.
    removeControl(control);
    w->widget->add(widget);
    // Only some widgets are event sources, and the cast gives null for the others. Until the queue
    // is set, emit() does nothing, so a range or position set before this point queues no event
    // through it.
    if (auto* source = dynamic_cast<fltk::EventSource*>(widget)) {
        source->queue = &queue_;
        source->number = control;
    }
    // The same kinds that setWindowColor recolours later, as long as they have no background of
    // their own; the two lists must agree.
    if (kind == Kind::Text || kind == Kind::Frame || kind == Kind::Image || kind == Kind::CheckBox ||
        kind == Kind::Slider)
        widget->color(w->widget->color());
    Control& c = controls_[control];
    c = Control{};
    c.kind = kind;
    c.window = lastOpened_;
    c.widget = widget;
    fltk::repaintArea(widget);
    return &c;
}

// An unknown number is passed over, so addControl can call this for new numbers too.
void FltkToolkit::removeControl(int control) {
    auto it = controls_.find(control);
    if (it == controls_.end()) return;
    Fl_Widget* widget = it->second.widget;
    // The area is marked while the widget still has its parent and its place.
    fltk::repaintArea(widget);
    if (widget->parent()) widget->parent()->remove(widget);
    // FLTK deletes the widget later, from its event loop, so a control can be removed while one of
    // its own callbacks runs. It has left its parent by then and is no longer drawn.
    Fl::delete_widget(widget);
    controls_.erase(it);
}

// --- creation ---
// The player places its controls in its own pixels; the widgets get device pixels.

void FltkToolkit::createFrame(int control, int x, int y, int w, int h, const std::string& caption) {
    // Tested before the widget is built, since without a window nothing would own it. Closing the
    // window opened last sets lastOpened_ to -1, and creation is then silently ignored until
    // another opens.
    if (!findWindow(lastOpened_)) return;
    auto* frame = new fltk::FrameControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h));
    // The entry keeps the caption as given: text() returns it, and setText compares with it to
    // skip a repeat.
    addControl(control, Kind::Frame, frame)->text = caption;
    frame->setShown(caption);
}

void FltkToolkit::createText(int control, int x, int y, int w, int h, const std::string& text, bool centred) {
    if (!findWindow(lastOpened_)) return;
    auto* label = new fltk::TextControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h), centred);
    addControl(control, Kind::Text, label)->text = text;
    label->setShown(text);
}

void FltkToolkit::createSlider(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool vertical) {
    if (!findWindow(lastOpened_)) return;
    auto* slider = new fltk::SliderControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h), vertical);
    // The range goes in before the position, which starts at the minimum.
    slider->setRange(min, max);
    slider->setPosition(min);
    addControl(control, Kind::Slider, slider);
}

void FltkToolkit::createImage(int control, int x, int y, int w, int h, uint64_t image) {
    if (!findWindow(lastOpened_)) return;
    auto* picture = new fltk::ImageControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h));
    // pictureOf gives null for a handle it does not know, so the control may start without a
    // picture.
    picture->setPicture(pictureOf(image));
    addControl(control, Kind::Image, picture);
}

void FltkToolkit::createCheckBox(int control, int x, int y, int w, int h, const std::string& caption) {
    if (!findWindow(lastOpened_)) return;
    auto* check = new fltk::CheckControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h));
    // copy_label makes FLTK keep its own copy; the converted string is gone at the end of this
    // statement.
    check->copy_label(fltk::labelText(caption, true).c_str());
    addControl(control, Kind::CheckBox, check)->text = caption;
}

void FltkToolkit::createSpin(int control, int x, int y, int w, int h, int64_t min, int64_t max, bool readOnly,
                             bool numeric) {
    if (!findWindow(lastOpened_)) return;
    addControl(control, Kind::Spin, new fltk::SpinControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h), min, max, readOnly, numeric));
}

void FltkToolkit::createList(int control, int x, int y, int w, int h) {
    if (!findWindow(lastOpened_)) return;
    addControl(control, Kind::List, new fltk::ListControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h)));
}

void FltkToolkit::createProgress(int control, int x, int y, int w, int h, int64_t min, int64_t max) {
    if (!findWindow(lastOpened_)) return;
    auto* bar = new fltk::ProgressControl(toDevice(x), toDevice(y), toDevice(w), toDevice(h));
    bar->setRange(min, max);
    bar->setPosition(min);
    addControl(control, Kind::Progress, bar);
}

// --- states ---

int64_t FltkToolkit::state(int control) {
    // Texts, frames and images have no state and give 0, the same as an unknown number, so 0 does
    // not show that a control exists.
    Control* c = findControl(control);
    if (!c) return 0;
    switch (c->kind) {
        case Kind::Slider: return as<fltk::SliderControl>(c->widget)->position();
        case Kind::CheckBox: return as<fltk::CheckControl>(c->widget)->value() ? 1 : 0;
        case Kind::Spin: return as<fltk::SpinControl>(c->widget)->value();
        case Kind::List: return as<fltk::ListControl>(c->widget)->selected();
        case Kind::Progress: return as<fltk::ProgressControl>(c->widget)->position();
        default: return 0;
    }
}

void FltkToolkit::setState(int control, int64_t value) {
    Control* c = findControl(control);
    if (!c) return;
    switch (c->kind) {
        case Kind::Slider: as<fltk::SliderControl>(c->widget)->setPosition(value); break;
        case Kind::CheckBox:
            as<fltk::CheckControl>(c->widget)->value(value != 0 ? 1 : 0);
            fltk::repaintArea(c->widget);
            break;
        case Kind::Spin: as<fltk::SpinControl>(c->widget)->setValue(value); break;
        // Values that are no possible row become -1 before narrowing; a plain cast would turn
        // 4294967296 into row 0.
        case Kind::List: as<fltk::ListControl>(c->widget)->select(value >= 0 && value <= INT32_MAX ? static_cast<int>(value) : -1); break;
        case Kind::Progress: as<fltk::ProgressControl>(c->widget)->setPosition(value); break;
        // For an image the value is a picture handle, as decodeImage returns it.
        case Kind::Image: setImage(control, static_cast<uint64_t>(value)); break;
        default: break;
    }
}

void FltkToolkit::setMaximum(int control, int64_t max) {
    Control* c = findControl(control);
    if (!c) return;
    switch (c->kind) {
        case Kind::Slider: {
            auto* slider = as<fltk::SliderControl>(c->widget);
            // The range is set as a pair, so the present minimum is read back and passed in again.
            slider->setRange(slider->minimum64(), max);
            break;
        }
        case Kind::Spin: as<fltk::SpinControl>(c->widget)->setMaximum(max); break;
        case Kind::Progress: {
            auto* bar = as<fltk::ProgressControl>(c->widget);
            bar->setRange(bar->minimum64(), max);
            break;
        }
        default: break;
    }
}

void FltkToolkit::setImage(int control, uint64_t image) {
    Control* c = findControl(control);
    if (!c || c->kind != Kind::Image) return;
    as<fltk::ImageControl>(c->widget)->setPicture(pictureOf(image));
}

// --- texts ---

void FltkToolkit::setText(int control, const std::string& text) {
    Control* c = findControl(control);
    if (!c) return;
    // A text or frame shows exactly the text last given to it: the main loop sets some texts
    // again in every pass, and the same text needs no conversion for display.
    if ((c->kind == Kind::Text || c->kind == Kind::Frame) && c->text == text) return;
    switch (c->kind) {
        case Kind::Text: as<fltk::TextControl>(c->widget)->setShown(text); break;
        case Kind::Frame: as<fltk::FrameControl>(c->widget)->setShown(text); break;
        case Kind::CheckBox:
            c->widget->copy_label(fltk::labelText(text, true).c_str());
            fltk::repaintArea(c->widget);
            break;
        case Kind::Spin: as<fltk::SpinControl>(c->widget)->setText(text); break;
        // Sliders, images, lists and progress bars leave here, before the text is stored, so their
        // stored text stays empty.
        default: return;
    }
    c->text = text;
}

std::string FltkToolkit::text(int control) {
    Control* c = findControl(control);
    if (!c) return {};
    switch (c->kind) {
        // The field itself is asked, because c->text holds only what setText stored last.
        case Kind::Spin: return as<fltk::SpinControl>(c->widget)->text();
        case Kind::List: {
            // The row number also indexes items, since rows are added to both together. No
            // selection, or a row beyond the items, gives an empty text.
            const int row = as<fltk::ListControl>(c->widget)->selected();
            return row >= 0 && row < static_cast<int>(c->items.size()) ? c->items[row] : std::string();
        }
        default: return c->text;
    }
}

// --- looks ---

void FltkToolkit::setEnabled(int control, bool on) {
    Control* c = findControl(control);
    // active() reads the widget's own flag, not its parents'. A call that changes nothing returns
    // without a repaint.
    if (!c || (c->widget->active() != 0) == on) return;
    if (on)
        c->widget->activate();
    else
        c->widget->deactivate();
    fltk::repaintArea(c->widget);
}

bool FltkToolkit::enabled(int control) {
    Control* c = findControl(control);
    return c && c->widget->active();
}

void FltkToolkit::resizeControl(int control, int x, int y, int w, int h) {
    Control* c = findControl(control);
    if (!c) return;
    // Marked once for the old place and once for the new; with the second call alone, the area
    // left behind could keep the old picture.
    fltk::repaintArea(c->widget);
    c->widget->resize(toDevice(x), toDevice(y), toDevice(w), toDevice(h));
    fltk::repaintArea(c->widget);
}

void FltkToolkit::setTextColor(int control, uint32_t rgb) {
    Control* c = findControl(control);
    if (!c) return;
    const Fl_Color colour = flColour(rgb);
    // Which FLTK colour counts as the text colour depends on the kind; a spin control's text has
    // its colour in the inner input field. Sliders and images have none and return without a
    // repaint.
    switch (c->kind) {
        case Kind::Progress: c->widget->selection_color(colour); break;
        case Kind::List: as<fltk::ListControl>(c->widget)->textcolor(colour); break;
        case Kind::Spin: as<fltk::SpinControl>(c->widget)->input()->textcolor(colour); break;
        case Kind::Text:
        case Kind::Frame:
        case Kind::CheckBox: c->widget->labelcolor(colour); break;
        default: return;
    }
    fltk::repaintArea(c->widget);
}

void FltkToolkit::setBackColor(int control, uint32_t rgb) {
    Control* c = findControl(control);
    if (!c) return;
    const Fl_Color colour = flColour(rgb);
    if (c->kind == Kind::Spin)
        as<fltk::SpinControl>(c->widget)->input()->color(colour);
    else
        c->widget->color(colour);
    // From now on setWindowColor passes this control over, until it is created again under its
    // number.
    c->backSet = true;
    fltk::repaintArea(c->widget);
}

void FltkToolkit::setTooltip(int control, const std::string& text) {
    Control* c = findControl(control);
    if (!c) return;
    // FLTK keeps its own copy here too, as the converted text is only temporary.
    c->widget->copy_tooltip(fltk::labelText(text, false).c_str());
}

// --- lists ---

void FltkToolkit::clearList(int control) {
    Control* c = findControl(control);
    if (!c || c->kind != Kind::List) return;
    // The widget's rows and items must be emptied together, or selected rows would index the wrong
    // texts.
    as<fltk::ListControl>(c->widget)->clear();
    c->items.clear();
}

void FltkToolkit::addListItem(int control, const std::string& text) {
    Control* c = findControl(control);
    if (!c || c->kind != Kind::List) return;
    // The widget gets the one-line display form, items the original bytes at the same index,
    // counted from 0.
    as<fltk::ListControl>(c->widget)->add(rowText(text).c_str());
    c->items.push_back(text);
}

int FltkToolkit::listCount(int control) {
    Control* c = findControl(control);
    return c && c->kind == Kind::List ? static_cast<int>(c->items.size()) : 0;
}

std::string FltkToolkit::listItem(int control, int index) {
    Control* c = findControl(control);
    // The size is cast to int to compare signed with signed; an index outside the list gives an
    // empty text.
    if (!c || c->kind != Kind::List || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[index];
}

}  // namespace orlina
