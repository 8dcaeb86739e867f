/*
 * Resetting assigns over the one record, so references from state() stay valid.
 */
#include "core/player_state.h"

namespace orlina {

namespace {
PlayerState globalState;
}

PlayerState& state() { return globalState; }

void resetPlayerState() { globalState = PlayerState{}; }

}  // namespace orlina
