// Opening a file with the desktop's default application for its type, the
// way the shell's "open" verb did.
#pragma once

#include <QString>

namespace vidette {

// Asks the desktop (xdg-mime) for the default application of mimeType and
// starts it on path through xdg-open, without waiting. Returns an empty
// string when it was started, else the reason for the user, naming
// noApplication when no application is associated.
QString OpenWithDesktop(const QString& path, const QString& mimeType, const QString& noApplication);

}  // namespace vidette
