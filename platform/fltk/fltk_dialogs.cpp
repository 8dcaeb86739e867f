// The open-file dialog and the message box, and closing the message box when the program must end.
#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <algorithm>
#include <vector>

#include "platform/linux/display_text.h"
#include "platform/fltk/fltk_file_filter.h"
#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/fltk_widgets.h"
#include "platform/fltk/fltk_window.h"
#include "platform/fltk/gtk_dialogs.h"
#include "platform/fltk/x11_window_props.h"

namespace orlina {

void FltkToolkit::closeDialogs() {
    // FLTK's message box (and FLTK's own file chooser) wait until their window is hidden; the
    // GTK file chooser until it has an answer. None opens after this: the program is ending.
    dialogsClosed_ = true;
    gtk::cancelDialogs();
    dismissMenu();
    std::vector<Fl_Window*> dialogs;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        const bool ours = std::any_of(windows_.begin(), windows_.end(),
                                      [w](const auto& entry) { return entry.second.widget == w; });
        if (!ours) dialogs.push_back(w);
    }
    for (Fl_Window* w : dialogs) w->hide();
}

std::string FltkToolkit::openFileDialog(const std::string& title, const std::string& startFolder,
                                        const std::string& filter, int presetPattern) {
    if (dialogsClosed_) return {};
    x11::openDisplay();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title(displayText(title).c_str());
    if (!startFolder.empty()) chooser.directory(startFolder.c_str());
    const std::string patterns = fltk::fileFilter(filter);
    if (!patterns.empty()) {
        chooser.filter(patterns.c_str());
        if (presetPattern >= 0 && presetPattern < chooser.filters()) chooser.filter_value(presetPattern);
    }
    if (chooser.show() != 0) return {};
    const char* chosen = chooser.filename();
    return chosen ? chosen : std::string();
}

void FltkToolkit::messageBox(const std::string& title, const std::string& text) {
    if (dialogsClosed_) return;
    x11::openDisplay();
    fl_message_title(displayText(title).c_str());
    fl_message("%s", fltk::labelText(text, false).c_str());
}

}  // namespace orlina
