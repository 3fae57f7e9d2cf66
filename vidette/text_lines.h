// The print file as lines of bytes, the way the preview program loads and
// saves it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vidette {

using TextLines = std::vector<std::string>;

// A line ends at CR, LF or CR LF; a last line without an ending counts, an
// ending at the very end starts no extra line.
TextLines SplitTextLines(std::string_view bytes);

// Every line followed by CR LF.
std::string JoinCrLf(const TextLines& lines);

// Whole-file reads and writes; false (and errno set) on failure.
bool ReadTextFile(const std::string& path, TextLines& lines);
bool WriteTextFile(const std::string& path, const TextLines& lines);

}  // namespace vidette
