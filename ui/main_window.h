// The main window with its 48 controls, colours and tooltips.
#pragma once

namespace orlina {

void buildMainWindow();

}  // namespace orlina
