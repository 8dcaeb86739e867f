#include "app/output_choice.h"

#include "core/player_options.h"
#include "platform/platform.h"

namespace orlina {

void applyStoredOutputChoice() {
    OutputDevices* outputs = outputDevices();
    // The outputs start at the system default: only another choice needs handing on.
    if (outputs && !options().outputSink.empty()) outputs->choose(options().outputSink);
}

}  // namespace orlina
