// The version files of the print-form programs: their whole content, byte
// for byte, is the version the surrounding system requires.
#pragma once

#include <optional>
#include <string>

namespace quillon {

// The file's content, or nothing when it cannot be opened.
std::optional<std::string> ReadVersionFile(const std::string& path);

// The folder looked in for a version file that the program's folder does
// not hold: the programs set the installation's settings folder, where the
// package installs their version files (an installed program's own folder
// is /usr/bin). Empty, as it starts: none.
void SetVersionFileFallback(std::string folder);

// The path of the version file `name`: in `folder` (the program's folder,
// ending with '/') when it is there, else in the fallback folder when it is
// there, else in `folder`.
std::string VersionFilePath(const std::string& folder, const std::string& name);

}  // namespace quillon
