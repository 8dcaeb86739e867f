// Texts are bytes; where they are shown, valid UTF-8 stays as it is and anything else is taken
// as Windows-1252 and converted, so a title from an old tag reads right.
#pragma once

#include <string>

namespace orlina {

std::string displayText(const std::string& bytes);

}  // namespace orlina
