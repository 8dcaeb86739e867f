// The information window.
#pragma once

namespace orlina {

void showAbout();
// Opens the About box and drops every event until the first close request, which closes it.
void runAboutBox();

}  // namespace orlina
