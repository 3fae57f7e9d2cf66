// The desktop's associated application of a document, from the XDG MIME
// database (shared-mime-info for the type, mimeapps.list and the desktop
// entries under XDG_DATA_HOME, XDG_DATA_DIRS and XDG_CONFIG_HOME for the
// application).
#pragma once

#include <string>

namespace platform {

enum class OpenResult { Opened, NoApplication, StartFailed };

// Starts the default application for the file at `path` with the file as its
// argument, without waiting.
OpenResult OpenWithAssociatedApplication(const std::string& path);

// The desktop entry id ("org.example.Editor.desktop") that would open the
// file, "" when there is none.
std::string AssociatedApplicationId(const std::string& path);

}  // namespace platform
