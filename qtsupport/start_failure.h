// A GUI program that cannot start says why in a message box, not only on
// standard error, which a desktop user never sees.
#pragma once

#include <QString>

namespace qtsupport {

// Writes "program: text" to standard error and shows `text` in a modal
// error box with `caption`. Needs the QApplication.
void ReportStartFailure(const char* program, const QString& caption, const QString& text);

}  // namespace qtsupport
