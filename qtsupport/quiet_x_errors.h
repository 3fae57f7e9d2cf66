// X errors that only say a window was already gone (BadWindow) come from
// harmless races between the window system and Qt, for example when a
// window's frame changes and its old native window goes; Qt's X platform
// reports each on standard error. They are dropped there; every other
// message reaches the handler that was in place.
#pragma once

namespace qtsupport {

// Installs the filter once per process (later calls do nothing).
void DropHarmlessXErrors();

}  // namespace qtsupport
