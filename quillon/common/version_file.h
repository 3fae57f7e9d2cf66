// The version files of the print-form programs: their whole content, byte
// for byte, is the version the surrounding system requires.
#pragma once

#include <optional>
#include <string>

namespace quillon {

// The file's content, or nothing when it cannot be opened.
std::optional<std::string> ReadVersionFile(const std::string& path);

}  // namespace quillon
