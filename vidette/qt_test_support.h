// Helpers for the tests of the preview program's widgets: one application
// object for the whole test binary, and answering modal boxes from a timer
// so that no test waits for a person.
#pragma once

#include <QWidget>
#include <functional>

namespace vidette::testing {

// Runs act on the next modal widget that appears (polled every 10 ms).
void WhenModal(std::function<void(QWidget*)> act);

// Sends one key press (and release) to a widget.
void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

}  // namespace vidette::testing
