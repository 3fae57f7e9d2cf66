// The Russian texts of Qt's standard dialogs (print, file) and of the
// report engine's designer and property editor, whatever the desktop's
// language.
#pragma once

class QCoreApplication;

namespace quillon {

// Call once the application object exists.
void InstallRussianTexts(QCoreApplication& app);

}  // namespace quillon
