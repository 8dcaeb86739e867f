/*
 * Holds the program's single Platform copy; its pointers stay null until installation.
 */
#include "platform/platform.h"

namespace orlina {

namespace {
Platform installed;
}

void installPlatform(const Platform& facilities) { installed = facilities; }

const Platform& platform() { return installed; }

}  // namespace orlina
