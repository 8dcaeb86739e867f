/*
 * Defines the mpv_* functions as forwarders through a table of pointers that is filled from libmpv
 * at run time. The one list of functions is expanded three times: into the table's fields, into
 * the symbol lookups, and into the forwarders themselves. load runs once, on the thread of
 * startLoading or on whichever thread first needs libmpv, and other threads wait for it in
 * ensureLoaded. The table and the usable flag are written only during that load, so they are read
 * without a lock, but only after ensureLoaded has returned.
 */
#include "platform/mpv/mpv_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <mpv/client.h>

// Each function the player calls: its result type, name, parameters, the arguments passed on,
// and what it gives when libmpv is missing (what libmpv gives for a failure).
#define ORLINA_MPV_FUNCTIONS(F)                                                                     \
    F(unsigned long, mpv_client_api_version, (void), (), 0)                                         \
    F(const char*, mpv_error_string, (int error), (error), "libmpv is not loaded")                  \
    F(const char*, mpv_event_name, (mpv_event_id event), (event), nullptr)                          \
    F(void, mpv_free, (void* data), (data), )                                                       \
    F(void, mpv_free_node_contents, (mpv_node * node), (node), )                                    \
    F(mpv_handle*, mpv_create, (void), (), nullptr)                                                 \
    F(int, mpv_initialize, (mpv_handle * ctx), (ctx), MPV_ERROR_UNINITIALIZED)                      \
    F(void, mpv_destroy, (mpv_handle * ctx), (ctx), )                                               \
    F(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx), )                                     \
    F(int, mpv_set_option, (mpv_handle * ctx, const char* name, mpv_format format, void* data),     \
      (ctx, name, format, data), MPV_ERROR_UNINITIALIZED)                                           \
    F(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data),           \
      (ctx, name, data), MPV_ERROR_UNINITIALIZED)                                                   \
    F(int, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args), MPV_ERROR_UNINITIALIZED) \
    F(int, mpv_command_node, (mpv_handle * ctx, mpv_node * args, mpv_node * result),                \
      (ctx, args, result), MPV_ERROR_UNINITIALIZED)                                                 \
    F(int, mpv_command_string, (mpv_handle * ctx, const char* args), (ctx, args),                   \
      MPV_ERROR_UNINITIALIZED)                                                                      \
    F(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply_userdata, const char** args),       \
      (ctx, reply_userdata, args), MPV_ERROR_UNINITIALIZED)                                         \
    F(int, mpv_set_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),   \
      (ctx, name, format, data), MPV_ERROR_UNINITIALIZED)                                           \
    F(int, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data),         \
      (ctx, name, data), MPV_ERROR_UNINITIALIZED)                                                   \
    F(int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),   \
      (ctx, name, format, data), MPV_ERROR_UNINITIALIZED)                                           \
    F(char*, mpv_get_property_string, (mpv_handle * ctx, const char* name), (ctx, name), nullptr)   \
    F(int, mpv_observe_property,                                                                    \
      (mpv_handle * mpv, uint64_t reply_userdata, const char* name, mpv_format format),             \
      (mpv, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED)                                 \
    F(int, mpv_unobserve_property, (mpv_handle * mpv, uint64_t registered_reply_userdata),          \
      (mpv, registered_reply_userdata), MPV_ERROR_UNINITIALIZED)                                    \
    F(int, mpv_request_event, (mpv_handle * ctx, mpv_event_id event, int enable),                   \
      (ctx, event, enable), MPV_ERROR_UNINITIALIZED)                                                \
    F(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout), &shutDownEvent) \
    F(void, mpv_wakeup, (mpv_handle * ctx), (ctx), )                                                \
    F(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void* d), void* d), (ctx, cb, d), )

namespace {

// Without libmpv there is no handle to wait on: an event loop that asks anyway is told to end.
mpv_event shutDownEvent{MPV_EVENT_SHUTDOWN, 0, 0, nullptr};

// One pointer for each listed function, null until the load. Its type comes from the declaration
// in <mpv/client.h>, with :: naming the global function rather than the field of the same name.
struct Functions {
#define ORLINA_MPV_POINTER(result, name, params, args, missing) decltype(&::name) name = nullptr;
    ORLINA_MPV_FUNCTIONS(ORLINA_MPV_POINTER)
#undef ORLINA_MPV_POINTER
};

Functions functions;
// Set only once the whole table is filled, so a true value means that every pointer in it can be
// called.
bool usable = false;
std::once_flag loadOnce;

// Opens the library and fills the table; on any failure the table stays empty and the reason is
// given once.
void load() {
    const char* chosen = std::getenv("ORLINA_MPV_LIBRARY");
    // An empty ORLINA_MPV_LIBRARY counts as not set.
    std::string name = chosen != nullptr && *chosen != '\0' ? chosen : "libmpv.so.2";
    // RTLD_NOW binds the functions at once, so an unresolved one fails the load here instead of
    // ending the program in a later call. RTLD_LOCAL keeps the library's names from serving
    // libraries loaded afterwards.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Only the default name has a second choice: when a file named by the environment variable
    // fails, no other library is put in its place.
    if (library == nullptr && (chosen == nullptr || *chosen == '\0')) {
        library = dlopen("libmpv.so", RTLD_NOW | RTLD_LOCAL);
    }
    std::string problem;
    if (library == nullptr) {
        // dlerror tells of the latest failure only and may give null, hence the text of our own.
        const char* error = dlerror();
        problem = error != nullptr ? error : name + ": cannot be opened";
    } else {
        // Filled apart from the shared table, so that a library lacking one function leaves no
        // half-filled table behind.
        Functions found;
#define ORLINA_MPV_RESOLVE(result, name, params, args, missing)                          \
        if (problem.empty()) {                                                            \
            found.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));      \
            if (found.name == nullptr) problem = "it has no function " #name;             \
        }
        // Looking names up through the library's handle finds libmpv's functions and not the
        // forwarders of the same names below. The first missing name fills problem, which skips
        // the remaining lookups, so that name is the one reported.
        ORLINA_MPV_FUNCTIONS(ORLINA_MPV_RESOLVE)
#undef ORLINA_MPV_RESOLVE
        // The major version changes only when calls change their meaning.
        if (problem.empty() && found.mpv_client_api_version() >> 16 != MPV_CLIENT_API_VERSION >> 16) {
            // The upper 16 bits hold the major version and the lower 16 the minor: 2.3 is 0x20003,
            // and the shift leaves 2. A different minor version is accepted. The call must go
            // through found: the forwarder of that name would enter ensureLoaded from inside load
            // and wait for itself forever.
            problem = "its client API is version " + std::to_string(found.mpv_client_api_version() >> 16) +
                      ", not " + std::to_string(MPV_CLIENT_API_VERSION >> 16);
        }
        if (problem.empty()) {
            // From here on the library stays open until the program ends, because the table points
            // into it.
            functions = found;
            usable = true;
            return;
        }
        // Nothing points into the library at this point: the shared table was not touched and
        // problem holds its own copy of the text.
        dlclose(library);
    }
    // load returns normally after a failure too, so call_once takes it as done: the load is not
    // tried again, and the message is not repeated.
    std::fprintf(stderr,
                 "orlina-player: libmpv could not be loaded (%s): only FLAC files can be played, "
                 "no other songs and no movies.\n",
                 problem.c_str());
    std::fflush(stderr);
}

// The first caller runs load, callers arriving meanwhile block until it has finished, and later
// ones pass straight through. Nothing that load calls may come back here.
void ensureLoaded() { std::call_once(loadOnce, load); }

// Joined when the program ends, so that it never ends in the middle of the load.
struct Loader {
    // Separate from loadOnce, since startLoading must return without waiting for the load. It also
    // keeps a second call from assigning over a running thread, which would end the program.
    std::once_flag started;
    std::thread thread;
    ~Loader() {
        // The thread is not joinable when startLoading was never called. One that was started has
        // to be joined, as destroying a joinable std::thread terminates the program.
        if (thread.joinable()) thread.join();
    }
};
Loader loader;

}  // namespace

namespace orlina::mpv_library {

void startLoading() {
    // If some mpv_* call has already done the load, the new thread finds nothing to do and ends at
    // once.
    std::call_once(loader.started, [] { loader.thread = std::thread(ensureLoaded); });
}

bool loaded() {
    ensureLoaded();
    return usable;
}

}  // namespace orlina::mpv_library

// The forwarders, with the C linkage <mpv/client.h> gives them.
#define ORLINA_MPV_FORWARD(result, name, params, args, missing) \
    result name params {                                        \
        ensureLoaded();                                         \
        if (!usable) return missing;                            \
        return functions.name args;                             \
    }
// For mpv_free this gives a body that loads, returns if libmpv is not usable, and otherwise
// returns functions.mpv_free(data). An empty last entry in the list makes a plain "return ;",
// which is why the void functions leave it blank.
ORLINA_MPV_FUNCTIONS(ORLINA_MPV_FORWARD)
#undef ORLINA_MPV_FORWARD
