/*
 * Chooses the badge from two player flags; FLAC is set last and so wins over VBR, and without VBR
 * a flacActive other than 0 or 1 changes nothing.
 */
#include "ui/format_badge.h"

#include "core/controls.h"
#include "core/player_state.h"
#include "platform/platform.h"
#include "platform/toolkit.h"
#include "ui/skin_images.h"

namespace orlina {

void updateFormatBadge() {
    const PlayerState& s = state();
    if (s.isVbr == 1) toolkit().setImage(FormatBadge, skinImage(ImageVbr));
    else if (s.flacActive == 0) toolkit().setImage(FormatBadge, skinImage(ImageCbr));
    if (s.flacActive == 1) toolkit().setImage(FormatBadge, skinImage(ImageFlac));
}

}  // namespace orlina
