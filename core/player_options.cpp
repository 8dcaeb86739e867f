/*
 * Holds the options record that every caller shares by reference.
 */
#include "core/player_options.h"

namespace orlina {

PlayerOptions& options() {
    // Built on the first call, so initialisation order cannot matter.
    static PlayerOptions record;
    return record;
}

}  // namespace orlina
