// The open-file dialog and the message box.
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include "platform/display_text.h"
#include "platform/fltk_file_filter.h"
#include "platform/fltk_toolkit.h"
#include "platform/fltk_widgets.h"
#include "platform/x11_window_props.h"

namespace orlina {

std::string FltkToolkit::openFileDialog(const std::string& title, const std::string& startFolder,
                                        const std::string& filter, int presetPattern) {
    x11::openDisplay();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title(displayText(title).c_str());
    if (!startFolder.empty()) chooser.directory(startFolder.c_str());
    const std::string patterns = fltk::fileFilter(filter);
    if (!patterns.empty()) {
        chooser.filter(patterns.c_str());
        // The range is known only once the patterns are set: with three filters, 0 to 2 are taken
        // and any other preset leaves the chooser's own choice.
        if (presetPattern >= 0 && presetPattern < chooser.filters()) chooser.filter_value(presetPattern);
    }
    // Cancelling and failing both give a nonzero result, so the caller sees an empty string for
    // either.
    if (chooser.show() != 0) return {};
    const char* chosen = chooser.filename();
    return chosen ? chosen : std::string();
}

void FltkToolkit::messageBox(const std::string& title, const std::string& text) {
    x11::openDisplay();
    fl_message_title(displayText(title).c_str());
    // The text goes in as an argument, not as the format, so a percent sign in it is shown as it
    // is.
    fl_message("%s", fltk::labelText(text, false).c_str());
}

}  // namespace orlina
