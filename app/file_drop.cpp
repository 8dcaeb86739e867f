#include "app/file_drop.h"

#include "app/load_dialog.h"
#include "app/open_file.h"
#include "core/controls.h"
#include "core/player_state.h"
#include "platform/file_uri.h"
#include "platform/platform.h"

namespace orlina {

namespace {

void refuseEntry() {
    PlayerState& s = state();
    toolkit().setText(InfoText, CantPlayChosenNotice);
    // With nothing loaded, the main loop would put the no-song notice back at once; a failed
    // load keeps the message shown, as after the dialog.
    if (!s.musicActive && !s.flacActive && !s.movieActive) s.loadFailed = 1;
}

}  // namespace

bool takesDrop(int window) { return window == MainWindow && !HeldLoop::active(); }

void openDroppedFiles(const std::string& uriList) {
    const std::string uri = firstListedUri(uriList);
    if (uri.empty()) return;
    std::string path;
    // Some file managers also offer the drag as plain text holding the absolute path itself,
    // and the toolkit may take that form: a path is as good as its file URI.
    if (uri[0] == '/') {
        path = uri;
    } else if (!fileUriToPath(uri, path)) {
        refuseEntry();
        return;
    }
    openFileByKind(path);
}

}  // namespace orlina
