// The output device the listener chose (the option `outputSink`), handed to the sound server's
// outputs once the options are read, before anything plays. A choice made later in the options
// menu reaches them from the menu itself.
#pragma once

namespace orlina {

void applyStoredOutputChoice();

}  // namespace orlina
