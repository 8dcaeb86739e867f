// Fonts under the player's numbers, and texts drawn straight onto a window.
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>

#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/fltk_widgets.h"
#include "platform/fltk/fltk_window.h"
#include "platform/linux/display_scale.h"
#include "platform/linux/display_text.h"
#include "platform/toolkit.h"

namespace orlina {

namespace {

// The player's fonts sit in FLTK's table after the control font.
constexpr int FirstPlayerFont = fltk::ControlFont + 1;
constexpr int PlayerFontSlots = 256;

// The faces the player names, as Windows knows them, and their metric twins on Linux.
std::string familyFor(const std::string& face) {
    std::string lower = face;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "arial") return "Liberation Sans";
    if (lower == "arialnarrow" || lower == "arial narrow") return "Liberation Sans Narrow";
    return face;
}

Fl_Color flColour(uint32_t rgb) {
    return fl_rgb_color(static_cast<uchar>(rgb >> 16), static_cast<uchar>(rgb >> 8), static_cast<uchar>(rgb));
}

}  // namespace

bool FltkToolkit::loadFont(int font, const std::string& face, int points, int flags) {
    if (font < 0 || font >= PlayerFontSlots || face.empty()) return false;
    // FLTK reads the style from the name's first character: ' ' plain, 'B' bold, 'I' italic,
    // 'P' both. Any other spelling silently falls back to the default sans face.
    const bool bold = flags & FontBold, italic = flags & FontItalic;
    const char style = bold && italic ? 'P' : bold ? 'B' : italic ? 'I' : ' ';
    fontNames_.push_back(style + familyFor(face));
    const Fl_Font slot = static_cast<Fl_Font>(FirstPlayerFont + font);
    Fl::set_font(slot, fontNames_.back().c_str());
    // Points at 96 dots per inch, rounded: 8 pt is 11 pixels, 5 pt is 7; then in device pixels.
    const int size = toDevice(points > 0 ? (points * 96 + 36) / 72 : fltk::ControlFontSize);
    fonts_[font] = Font{slot, size};
    return true;
}

std::pair<Fl_Font, int> FltkToolkit::fontOf(int font) const {
    auto it = fonts_.find(font);
    if (it == fonts_.end()) return {FL_HELVETICA, 0};
    return {it->second.face, it->second.pixels};
}

void FltkToolkit::drawText(int window, int x, int y, const std::string& text, int font, uint32_t textRgb,
                           uint32_t backRgb) {
    Window* w = findWindow(window);
    if (!w) return;
    fltk::DrawnText drawn;
    drawn.x = toDevice(x);
    drawn.y = toDevice(y);
    drawn.shown = displayText(text);
    // A font that was never loaded draws in the controls' own face.
    auto it = fonts_.find(font);
    drawn.face = it != fonts_.end() ? it->second.face : fltk::ControlFont;
    drawn.size = it != fonts_.end() ? it->second.pixels : toDevice(fltk::ControlFontSize);
    drawn.ink = flColour(textRgb);
    drawn.paper = flColour(backRgb);
    w->widget->addText(std::move(drawn));
    Fl::flush();
}

}  // namespace orlina
