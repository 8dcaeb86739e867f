#include "platform/fltk/gtk_dialogs.h"

#include <dlfcn.h>

#include <cstddef>
#include <initializer_list>

namespace orlina::gtk {

namespace {

// GTK's own layouts and numbers, from its public headers.
struct GList {
    void* data;
    GList* next;
    GList* prev;
};
using GType = size_t;
constexpr int ResponseCancel = -6;  // GTK_RESPONSE_CANCEL

// The GTK that FLTK loaded (3 first, as FLTK tries it first), without loading one ourselves.
void* loadedGtk() {
    for (const char* name : {"libgtk-3.so.0", "libgtk-x11-2.0.so.0"}) {
        if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) return handle;
    }
    return nullptr;
}

}  // namespace

unsigned callFromLoop(int (*call)(void*), void* data) {
    // GLib is loaded here if GTK has not loaded it yet: a dialog about to open for the first
    // time then finds the call waiting in the loop it is about to run. It stays loaded.
    void* glib = dlopen("libglib-2.0.so.0", RTLD_LAZY);
    if (!glib) return 0;
    // g_idle_add_full at G_PRIORITY_DEFAULT: before GTK's redraws, which a busy dialog may
    // never run out of. It may be called from any thread, and wakes the loop itself.
    using IdleAdd = unsigned (*)(int, int (*)(void*), void*, void (*)(void*));
    auto idleAdd = reinterpret_cast<IdleAdd>(dlsym(glib, "g_idle_add_full"));
    return idleAdd ? idleAdd(0, call, data, nullptr) : 0;
}

void cancelCall(unsigned id) {
    void* glib = dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glib) return;
    if (auto remove = reinterpret_cast<int (*)(unsigned)>(dlsym(glib, "g_source_remove"))) remove(id);
    dlclose(glib);
}

void cancelDialogs() {
    void* lib = loadedGtk();
    if (!lib) return;
    auto toplevels = reinterpret_cast<GList* (*)()>(dlsym(lib, "gtk_window_list_toplevels"));
    auto listFree = reinterpret_cast<void (*)(GList*)>(dlsym(lib, "g_list_free"));
    auto dialogType = reinterpret_cast<GType (*)()>(dlsym(lib, "gtk_dialog_get_type"));
    auto isA = reinterpret_cast<int (*)(void*, GType)>(dlsym(lib, "g_type_check_instance_is_a"));
    auto visible = reinterpret_cast<int (*)(void*)>(dlsym(lib, "gtk_widget_get_visible"));
    auto respond = reinterpret_cast<void (*)(void*, int)>(dlsym(lib, "gtk_dialog_response"));
    if (toplevels && listFree && dialogType && isA && visible && respond) {
        const GType dialog = dialogType();
        GList* windows = toplevels();
        for (GList* w = windows; w; w = w->next) {
            if (w->data && isA(w->data, dialog) && visible(w->data)) respond(w->data, ResponseCancel);
        }
        listFree(windows);
    }
    dlclose(lib);
}

}  // namespace orlina::gtk
