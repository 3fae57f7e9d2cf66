// The terminal window's placement, as far as a terminal tells it and takes
// orders about it (xterm's window operations; many terminals and every
// multiplexer ignore them): position and size in pixels, and the window's
// show state. What a terminal does not answer stays unknown.
#pragma once

#include <string>
#include <string_view>

#include "print/style/style_layout.h"

namespace terminal::console {

using ::print::style::WindowPlacement;

// The questions for the window's position and size.
std::string placement_query();
// Reads the answers (CSI 3 ; x ; y t and CSI 4 ; height ; width t) out of
// `reply`. True when both came: `placement` then holds the normal
// rectangle and the show state normal.
bool parse_placement_reply(std::string_view reply, WindowPlacement& placement);
// The orders that move and size the window to the normal rectangle and
// then put it in its show state (2 minimised, 3 maximised).
std::string placement_orders(const WindowPlacement& placement);
// START_WINDOW_STAY: 1 normal, 2 maximised, 3 minimised; other values
// nothing.
std::string window_stay_order(long startWindowStay);
// The order that asks for a terminal of cols x rows cells.
std::string size_order(int cols, int rows);
// The order that brings the terminal's window to the front.
std::string raise_order();

}  // namespace terminal::console
