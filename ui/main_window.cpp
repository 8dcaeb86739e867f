// MainWindow: one fixed-size window laid out in absolute pixels. The lower panel (y from 150 on)
// lies outside the compact client area and comes into view when the window grows for advanced
// mode, so every control is created here once and none is ever hidden or destroyed.
#include "ui/main_window.h"

#include <cstdint>

#include "core/controls.h"
#include "core/player_state.h"
#include "core/texts.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "ui/skin_images.h"

namespace orlina {

namespace {

// Decides which toolkit call createControl makes for a row, and with it which ControlRow fields
// count: min and max reach sliders, spin boxes and progress bars, image reaches pictures, and a
// list takes just its position and size.
enum class Kind { Frame, Text, Slider, Image, CheckBox, Spin, List, Progress };

// The flags are separate bits, so a row can combine them: ReadOnly | Numeric is 6, and
// createControl finds both 6 & 2 and 6 & 4 set. SpeedSpin has Numeric alone, so its read-only
// argument is false.
constexpr unsigned Vertical = 1;  // slider
constexpr unsigned ReadOnly = 2;  // spin box
constexpr unsigned Numeric = 4;   // spin box

// Rows fill these fields by position and may stop early, leaving the defaults: InfoText gives six
// values, while PlayButton has to spell out 0, 0, 0 and "" to reach image. A field inserted in the
// middle would shift the values of existing rows.
struct ControlRow {
    // The number by which other code addresses the control, as showPosition does with
    // PositionText.
    int number;
    Kind kind;
    int x, y, w, h;
    // PositionSlider and PositionBar start with the empty range 0 to 0.
    int64_t min = 0, max = 0;
    unsigned flags = 0;
    const char* text = "";  // caption or initial text
    // The default -1 names no picture, so an Image row has to supply a number: createControl hands
    // this field to skinImage without checking it.
    int image = -1;         // skin image of an image control
};

// In the order of creation. Image controls take the size of their picture, so W and H of those
// rows are what is asked, not what the user sees.
constexpr ControlRow Controls[] = {
    {MainFrame, Kind::Frame, 1, 5, 436, 141},
    {SystemVolumeFrame, Kind::Frame, 440, 0, 42, 146, 0, 0, 0, "GVol"},
    {InfoText, Kind::Text, 30, 20, 340, 50},
    {PositionSlider, Kind::Slider, 20, 80, 360, 20, 0, 0},
    {SongVolumeSlider, Kind::Slider, 400, 40, 20, 75, 0, 100, Vertical},
    {SystemVolumeSlider, Kind::Slider, 450, 40, 20, 100, 0, 100, Vertical},
    {PlayButton, Kind::Image, 26, 119, 24, 24, 0, 0, 0, "", ImagePlay},
    {PauseButton, Kind::Image, 53, 119, 24, 24, 0, 0, 0, "", ImagePause},
    {StopButton, Kind::Image, 80, 119, 24, 24, 0, 0, 0, "", ImageStop},
    {RewindButton, Kind::Image, 150, 119, 24, 24, 0, 0, 0, "", ImageRewind},
    {ForwardButton, Kind::Image, 180, 119, 24, 24, 0, 0, 0, "", ImageForward},
    {LoadMusicButton, Kind::Image, 320, 119, 24, 24, 0, 0, 0, "", ImageLoad},
    {MuteButton, Kind::Image, 395, 120, 24, 24, 0, 0, 0, "", ImageNotMuted},
    {NextButton, Kind::Image, 240, 119, 24, 24, 0, 0, 0, "", ImageNext},
    {AutoNextButton, Kind::Image, 290, 119, 24, 24, 0, 0, 0, "", ImageAutoNext},
    // Shows the vbr badge only until start-up puts up the no-song badge.
    {FormatBadge, Kind::Image, 5, 0, 24, 24, 0, 0, 0, "", ImageVbr},
    {AboutButton, Kind::Image, 5, 96, 16, 16, 0, 0, 0, "", ImageAbout},
    {PreviousButton, Kind::Image, 210, 119, 24, 24, 0, 0, 0, "", ImagePrevious},
    {ModeButton, Kind::Image, 1, 122, 16, 16, 0, 0, 0, "", ImageCompact},
    {AdvancedBanner, Kind::Image, 441, 154, 40, 106, 0, 0, 0, "", ImageAdvancedBanner},
    {RepeatButton, Kind::Image, 124, 119, 24, 24, 0, 0, 0, "", ImageRepeat},
    {OnTopButton, Kind::Image, 1, 68, 16, 16, 0, 0, 0, "", ImageNotOnTop},
    {LoadMovieButton, Kind::Image, 350, 119, 24, 24, 0, 0, 0, "", ImageLoadMovie},
    {Screen1Button, Kind::Image, 1, 30, 16, 16, 0, 0, 0, "", ImageScreen1},
    {Screen2Button, Kind::Image, 1, 46, 16, 16, 0, 0, 0, "", ImageScreen2},
    {RepeatCheck, Kind::CheckBox, 106, 118, 16, 24},
    {AutoNextCheck, Kind::CheckBox, 272, 118, 16, 24},
    {PositionText, Kind::Text, 30, 100, 340, 20},
    {VolumeText, Kind::Text, 373, 15, 60, 30},
    {SystemVolumeText, Kind::Text, 450, 20, 30, 20},
    {RepeatALabel, Kind::Text, 8, 160, 60, 16, 0, 0, 0, "Repeat A"},
    {RepeatBLabel, Kind::Text, 78, 160, 60, 16, 0, 0, 0, "Repeat B"},
    {SongSpeedLabel, Kind::Text, 6, 210, 60, 16, 0, 0, 0, "SongSpeed"},
    {StepLabel, Kind::Text, 150, 160, 60, 16, 0, 0, 0, "Step"},
    {StepSpin, Kind::Spin, 150, 180, 35, 20, 1, 10, ReadOnly | Numeric},
    {SpeedSpin, Kind::Spin, 10, 230, 45, 20, 0, 190, Numeric},
    {RepeatASpin, Kind::Spin, 6, 180, 68, 20, 0, 120, ReadOnly | Numeric},
    {RepeatBSpin, Kind::Spin, 76, 180, 68, 20, 0, 120, ReadOnly | Numeric},
    {ABActiveCheck, Kind::CheckBox, 188, 180, 50, 25, 0, 0, 0, "Active"},
    {ShuffleCheck, Kind::CheckBox, 250, 170, 50, 25, 0, 0, 0, "Shuffle"},
    {CenterCheck, Kind::CheckBox, 250, 190, 50, 25, 0, 0, 0, "Center"},
    {FadeInCheck, Kind::CheckBox, 250, 210, 50, 25, 0, 0, 0, "FadeIn"},
    {FadeOutCheck, Kind::CheckBox, 250, 230, 60, 25, 0, 0, 0, "FadeOut"},
    {XFadeCheck, Kind::CheckBox, 320, 170, 50, 25, 0, 0, 0, "XFade"},
    {SpecialFrame, Kind::Frame, 240, 150, 180, 110, 0, 0, 0, "Special"},
    {SpeedSlider, Kind::Slider, 60, 230, 100, 20, 0, 200},
    {PlaylistList, Kind::List, 490, 10, 185, 135},
    {PositionBar, Kind::Progress, 28, 74, 345, 10, 0, 0},
};
// Stops the build when a row is dropped or added unnoticed; the count has to change together with
// the table.
static_assert(sizeof Controls / sizeof Controls[0] == 48);

// A tooltip finds its control by number, not by table position, so rows of Controls can move
// without touching this table.
struct TooltipRow {
    int control;
    const char* text;
};

// In this order: ModeButton's first tooltip is replaced by its second, and StepSpin shares
// RepeatBSpin's text.
constexpr TooltipRow Tooltips[] = {
    {LoadMusicButton, "Load Music"},
    {LoadMovieButton, "Load Movie"},
    {PlayButton, "Play"},
    {StopButton, "Stopp"},
    {RewindButton, "Rewind"},
    {ForwardButton, "FastForward"},
    {PauseButton, "Pause"},
    {NextButton, "Plays the next Song in the current Directory"},
    {SongVolumeSlider, "Song Volume Slider"},
    {SystemVolumeSlider, "System Volume Slider"},
    {MuteButton, "Mute"},
    {AutoNextCheck, "Play the next Track automatically"},
    {AutoNextButton, "Play the next Track automatically"},
    {RepeatCheck, "Repeats the Track (Play it on and on..)"},
    {RepeatButton, "Repeats the Track (Play it on and on..)"},
    {PreviousButton, "Plays the previous Song in the current Directory"},
    {ModeButton, "Extend the Window for Advanced Options"},
    {RepeatASpin, "StartMarker for the ARepeat Point"},
    {RepeatBSpin, "EndMarker for the BRepeat Point"},
    {SpeedSpin, "Manipulate the Songspeed"},
    {ABActiveCheck, "Activates the AB-Repeat Function"},
    {StepSpin, "EndMarker for the BRepeat Point"},
    {ModeButton, "Advance Modus"},
    {AboutButton, "About Orlina Player"},
    {OnTopButton, "Always on Top"},
    {ShuffleCheck, "Play Songs from Songlist in a Random Order"},
    {CenterCheck, "Allways Center the Orlina Player Window"},
    {FadeInCheck, "Smoothly rises the Song Volume at the beginning"},
    {FadeOutCheck, "Smoothly decreases the Song Volume at the end"},
    {XFadeCheck, "Cross fading from one Song to the next Song"},
};

// Turns one row into one toolkit call. The switch has no default, so a new Kind needs a case here
// or its rows create nothing.
void createControl(const ControlRow& c) {
    Toolkit& tk = toolkit();
    switch (c.kind) {
        case Kind::Frame: tk.createFrame(c.number, c.x, c.y, c.w, c.h, c.text); break;
        case Kind::Text: tk.createText(c.number, c.x, c.y, c.w, c.h, c.text, false); break;
        case Kind::Slider:
            tk.createSlider(c.number, c.x, c.y, c.w, c.h, c.min, c.max, (c.flags & Vertical) != 0);
            break;
        // The handle is looked up once, at creation, so prepareSkinsAndFonts has to run before the
        // window is built. A picture that failed to decode arrives here as 0.
        case Kind::Image: tk.createImage(c.number, c.x, c.y, c.w, c.h, skinImage(c.image)); break;
        case Kind::CheckBox: tk.createCheckBox(c.number, c.x, c.y, c.w, c.h, c.text); break;
        case Kind::Spin:
            tk.createSpin(c.number, c.x, c.y, c.w, c.h, c.min, c.max, (c.flags & ReadOnly) != 0,
                          (c.flags & Numeric) != 0);
            break;
        case Kind::List: tk.createList(c.number, c.x, c.y, c.w, c.h); break;
        case Kind::Progress: tk.createProgress(c.number, c.x, c.y, c.w, c.h, c.min, c.max); break;
    }
}

}  // namespace

// Works in dependent steps: the window first, then its controls, then the colours and tooltips,
// which name controls by number and so need them to exist.
void buildMainWindow() {
    Toolkit& tk = toolkit();
    const PlayerState& s = state();
    // The height of 149 ends just above the lower panel. The deepest rows, AdvancedBanner at 154 +
    // 106 and SpecialFrame at 150 + 110, both reach 260, so the grown window needs at least that
    // much client height. When the window can't be opened, no control, colour or tooltip is set
    // up.
    if (!tk.openWindow(MainWindow, static_cast<int>(s.windowX), static_cast<int>(s.windowY), 688, 149,
                       ProductName, StyleCaption | StyleSysMenu | StyleMinimizeBox))
        return;
    tk.setWindowColor(MainWindow, WindowGrey);

    // MainFrame is created before the controls it surrounds, SpecialFrame after the check boxes
    // inside it; reordering the table changes this.
    for (const ControlRow& row : Controls) createControl(row);

    // The list shares WindowGrey with the window behind it, so a change of that constant recolours
    // both.
    tk.setBackColor(PlaylistList, WindowGrey);
    tk.setTextColor(PlaylistList, Black);
    tk.setTextColor(PositionBar, rgb(166, 255, 0));

    // Table order matters here, since a later row for the same control replaces the earlier text:
    // ModeButton ends up with "Advance Modus".
    for (const TooltipRow& tip : Tooltips) tk.setTooltip(tip.control, tip.text);
}

}  // namespace orlina
