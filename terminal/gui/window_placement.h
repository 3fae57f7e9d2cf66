// The terminal window's placement as MorvaWindow keeps it: read from the
// window (its normal geometry and its state) and given back to it.
#pragma once

#include "terminal/gui/window_settings.h"

class QWidget;

namespace terminal::screen {

// The normal geometry and the show state of `window`; a minimised window
// that restores to maximised says so in `flags`.
WindowPlacement placement_of(const QWidget& window);
// A stored placement's geometry (when it has a size) and its maximised or
// minimised state.
void place_window(QWidget& window, const WindowPlacement& placement);

}  // namespace terminal::screen
