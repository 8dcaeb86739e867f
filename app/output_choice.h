// The output device the listener chose (the option `outputSink`), handed to the sound server's
// outputs at start-up and again whenever the options change.
#pragma once

namespace orlina {

// A main-loop duty; also called once the options are read, before anything plays.
void applyOutputChoice();

}  // namespace orlina
