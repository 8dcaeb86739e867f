// The popup menu at the pointer.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/fltk/fltk_toolkit.h"
#include "platform/fltk/fltk_widgets.h"
#include "platform/fltk/fltk_window.h"

namespace orlina {

namespace {

int flagsOf(const MenuRow& row) {
    int flags = row.enabled ? 0 : FL_MENU_INACTIVE;
    switch (row.kind) {
        case MenuRow::Kind::Toggle: flags |= FL_MENU_TOGGLE; break;
        case MenuRow::Kind::Radio: flags |= FL_MENU_RADIO; break;
        case MenuRow::Kind::Submenu: flags |= FL_SUBMENU; break;
        case MenuRow::Kind::Item:
        case MenuRow::Kind::SubmenuEnd: break;
    }
    if (row.checked && (row.kind == MenuRow::Kind::Toggle || row.kind == MenuRow::Kind::Radio)) flags |= FL_MENU_VALUE;
    return flags;
}

}  // namespace

int FltkToolkit::popupMenu(int window, const std::vector<MenuRow>& rows) {
    Window* w = findWindow(window);
    if (!w || !w->widget->shown() || dialogsClosed_ || rows.empty()) return -1;

    // FLTK's menu array: a submenu's items follow its title and end with an empty item, as
    // does the whole menu. The labels must outlive the menu.
    std::deque<std::string> labels;
    std::vector<Fl_Menu_Item> items;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fl_Menu_Item item{};
        if (rows[i].kind != MenuRow::Kind::SubmenuEnd) {
            labels.push_back(fltk::labelText(rows[i].label, true));
            item.text = labels.back().c_str();
            item.user_data_ = reinterpret_cast<void*>(static_cast<intptr_t>(i));
            item.flags = flagsOf(rows[i]);
        }
        items.push_back(item);
    }
    items.push_back(Fl_Menu_Item{});

    // popup() takes a place relative to the window of the last event and turns it into a
    // screen place with that event's offsets: from the pointer's screen place, it opens there.
    int pointerX = 0, pointerY = 0;
    Fl::get_mouse(pointerX, pointerY);
    const int x = pointerX - (Fl::event_x_root() - Fl::event_x());
    const int y = pointerY - (Fl::event_y_root() - Fl::event_y());
    menuOpen_ = true;
    const Fl_Menu_Item* chosen = items.front().popup(x, y);
    menuOpen_ = false;
    if (!chosen || dialogsClosed_) return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(chosen->user_data_));
}

// FLTK's menu loop shows its windows again when they are hidden: an Escape handed to the menu
// that has the grab ends it as the listener's Escape would.
void FltkToolkit::dismissMenu() {
    if (!menuOpen_ || !Fl::grab()) return;
    Fl::e_keysym = FL_Escape;
    Fl::handle(FL_KEYBOARD, Fl::grab());
}

}  // namespace orlina
