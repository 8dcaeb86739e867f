// One pass of the polling main loop.
#pragma once

namespace orlina {

bool runPass();

}  // namespace orlina
