// The popup menu at the pointer.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/x.H>
#include <X11/Xlib.h>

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
    // A close asked for before the menu opens waits behind the right click in the queue: a menu
    // opened now would hold the loop, and the close with it, until the listener dismissed it.
    if (queue_.holds(CloseEvent)) return -1;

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
    Fl::add_system_handler(closeDuringMenu, this);
    const Fl_Menu_Item* chosen = items.front().popup(x, y);
    Fl::remove_system_handler(closeDuringMenu);
    menuOpen_ = false;
    if (!chosen || dialogsClosed_) return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(chosen->user_data_));
}

// FLTK drops a window's close request while a menu holds the pointer: the request is queued here
// instead, which ends the menu (see the queue's closeQueued), so that the close box, a taskbar's
// close or a desktop's close key is answered as at any other time.
int FltkToolkit::closeDuringMenu(void* event, void* data) {
    auto* self = static_cast<FltkToolkit*>(data);
    const XEvent* e = static_cast<const XEvent*>(event);
    if (e->type != ClientMessage || e->xclient.format != 32) return 0;
    static const Atom protocols = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    static const Atom deleteWindow = XInternAtom(fl_display, "WM_DELETE_WINDOW", False);
    if (e->xclient.message_type != protocols || Atom(e->xclient.data.l[0]) != deleteWindow) return 0;
    for (auto& [number, window] : self->windows_) {
        if (window.widget->shown() && fl_xid(window.widget) == e->xclient.window) {
            self->queue_.push(CloseEvent, number, 0);
            return 1;
        }
    }
    return 0;
}

// FLTK's menu loop shows its windows again when they are hidden: an Escape handed to the menu
// that has the grab ends it as the listener's Escape would.
void FltkToolkit::dismissMenu() {
    if (!menuOpen_ || !Fl::grab()) return;
    Fl::e_keysym = FL_Escape;
    Fl::handle(FL_KEYBOARD, Fl::grab());
}

}  // namespace orlina
