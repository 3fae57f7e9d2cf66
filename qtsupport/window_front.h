// Bringing a program's own window to the front, where the window system
// lets a program do that. Under Wayland a client may neither raise nor
// activate its own window (the compositor decides), and Qt says so on
// standard error each time it is asked: there the window is left as the
// compositor placed it, without a word.
#pragma once

class QWidget;

namespace qtsupport {

// Whether the window system lets a program place, raise and activate its
// own windows (X11 does; Wayland does not).
bool WindowSystemPlacesOwnWindows();

// Raises `window` and gives it the keyboard where that is allowed.
void BringToFront(QWidget& window);

}  // namespace qtsupport
