/*
 * Builds the options menu from the current options(), shows it, and runs the action stored for the
 * chosen row. Rows and actions sit in parallel vectors, so the one index that popupMenu returns
 * selects both. Actions report a change only by raising the options' revision, which
 * openOptionsMenu compares before and after to decide whether the file is written.
 */
#include "app/options_menu.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/player_options.h"
#include "platform/output_devices.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "settings/options_file.h"
#include "settings/settings_file.h"

namespace orlina {

namespace {

using Kind = MenuRow::Kind;

// The rows as shown, each with what choosing it does (nothing for a submenu's title and end).
struct Menu {
    std::vector<MenuRow> rows;
    std::vector<std::function<void()>> actions;
    // Pushes to both vectors so that their indexes stay in step. A row added without an action
    // gets an empty function, which must be tested before it is called.
    void add(MenuRow row, std::function<void()> action = {}) {
        rows.push_back(std::move(row));
        actions.push_back(std::move(action));
    }
};

// Choosing the mode already set leaves the revision alone: nothing is written, and nextSongStep
// keeps the song it has prepared.
void chooseReplayGain(ReplayGainMode mode) {
    if (options().replayGain == mode) return;
    options().replayGain = mode;
    ++options().revision;
}

void toggle(bool PlayerOptions::*option) {
    options().*option = !(options().*option);
    ++options().revision;
}

// An empty name stands for the system default. The device is told even when the name is already
// stored; only a different name raises the revision.
void chooseSink(const std::string& name) {
    if (OutputDevices* devices = outputDevices()) devices->choose(name);
    if (options().outputSink == name) return;
    options().outputSink = name;
    ++options().revision;
}

Menu buildMenu() {
    const PlayerOptions& o = options();
    Menu menu;
    menu.add({Kind::Submenu, "ReplayGain"});
    const struct {
        const char* label;
        ReplayGainMode mode;
    } modes[] = {{"Off", ReplayGainMode::Off},
                 {"Track", ReplayGainMode::Track},
                 {"Album", ReplayGainMode::Album},
                 {"Auto", ReplayGainMode::Auto}};
    // The mode is captured by value because the action runs after this loop and its table are
    // gone.
    for (const auto& m : modes)
        menu.add({Kind::Radio, m.label, o.replayGain == m.mode}, [mode = m.mode] { chooseReplayGain(mode); });
    menu.add({Kind::SubmenuEnd, ""});
    // Clipping can only come from a gain, so the choice means nothing while none is applied.
    menu.add({Kind::Toggle, "Prevent clipping", o.preventClipping, o.replayGain != ReplayGainMode::Off},
             [] { toggle(&PlayerOptions::preventClipping); });

    menu.add({Kind::Submenu, "Output device"});
    menu.add({Kind::Radio, "System default", o.outputSink.empty()}, [] { chooseSink({}); });
    if (OutputDevices* devices = outputDevices()) {
        for (const OutputSink& sink : devices->sinks()) {
            // A nameless sink would equal an empty outputSink and show as chosen together with
            // "System default".
            if (sink.name.empty()) continue;
            menu.add({Kind::Radio, sink.description.empty() ? sink.name : sink.description, o.outputSink == sink.name},
                     [name = sink.name] { chooseSink(name); });
        }
    }
    menu.add({Kind::SubmenuEnd, ""});

    menu.add({Kind::Toggle, "Resume the last song on start", o.resumeLastSong}, [] {
        toggle(&PlayerOptions::resumeLastSong);
        // Off forgets the song kept for it: a later start must not open it.
        if (!options().resumeLastSong) resumeRecord() = ResumeRecord{};
    });
    menu.add({Kind::Toggle, "Notify on song change", o.notifyOnSongChange},
             [] { toggle(&PlayerOptions::notifyOnSongChange); });
    return menu;
}

}  // namespace

void openOptionsMenu() {
    const Menu menu = buildMenu();
    writePendingSettings();  // the menu holds the loop
    int chosen = -1;
    {
        // The braces end the hold before the chosen action and the file write run.
        HeldLoop held("the options menu");
        chosen = toolkit().popupMenu(MainWindow, menu.rows);
    }
    // A negative index, such as the initial -1, selects no row.
    if (chosen < 0 || chosen >= static_cast<int>(menu.rows.size())) return;
    if (!menu.rows[chosen].enabled || !menu.actions[chosen]) return;
    const uint64_t before = options().revision;
    menu.actions[chosen]();
    if (options().revision == before) return;
    if (!writeOptions())
        std::fprintf(stderr, "orlina-player: the options could not be written to %s; they hold until the player ends.\n",
                     optionsPath().c_str());
}

}  // namespace orlina
