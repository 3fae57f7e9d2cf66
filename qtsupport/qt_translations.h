// Qt's own texts (the buttons of message boxes, the font, print and file
// dialogs) in Russian, as the programs' own texts are.
#pragma once

namespace qtsupport {

// Loads Qt's Russian translation from Qt's translations folder and installs
// it into the running application; once per process, later calls do
// nothing. False when the translation is not installed (the texts then
// stay English).
bool InstallQtTranslations();

}  // namespace qtsupport
