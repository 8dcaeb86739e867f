// Preloaded into the player by the settings test: every flush to the disk takes 300 ms, as it
// can on a busy disk, so that a flush in the main loop shows as a loop that falls behind.
#include <dlfcn.h>
#include <time.h>

namespace {

void waitLikeABusyDisk() {
    timespec t{0, 300000000};
    while (nanosleep(&t, &t) != 0) {
    }
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    waitLikeABusyDisk();
    static auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    waitLikeABusyDisk();
    static auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}
