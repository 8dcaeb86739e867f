// Preloaded into the player by the cover-art test: a picture renamed into the cover-art folder
// waits there while the file named by ORLINA_HELD_COVER exists, as a write to a slow or hung
// disk would. Whatever thread keeps the picture is held; every other rename goes on at once.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

extern "C" int rename(const char* from, const char* to) {
    const char* gate = getenv("ORLINA_HELD_COVER");
    if (gate && to && strstr(to, "/cover-art/")) {
        timespec t{0, 20000000};
        while (access(gate, F_OK) == 0) nanosleep(&t, nullptr);
    }
    static auto next = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}
