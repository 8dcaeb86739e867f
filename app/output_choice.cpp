#include "app/output_choice.h"

#include <cstdint>
#include <optional>

#include "core/player_options.h"
#include "platform/platform.h"

namespace orlina {

namespace {

std::optional<uint64_t> appliedRevision;  // main thread only

}  // namespace

void applyOutputChoice() {
    OutputDevices* outputs = outputDevices();
    if (!outputs || appliedRevision == options().revision) return;
    appliedRevision = options().revision;
    // Choosing the sink already chosen changes nothing, so any option's change may pass it on.
    outputs->choose(options().outputSink);
}

}  // namespace orlina
