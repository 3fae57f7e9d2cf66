/*
 * Splits a print file's bytes into lines and writes lines back with uniform CR LF endings. Files
 * are opened in binary mode, so the splitting sees each CR and LF as stored.
 */
#include "vidette/text_lines.h"

#include <fstream>
#include <iterator>

namespace vidette {

TextLines SplitTextLines(std::string_view bytes) {
  TextLines lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.emplace_back(bytes.substr(start, i - start));
    // CR LF is one ending, but LF CR is two: "a\n\rb" gives "a", "" and "b".
    i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::string JoinCrLf(const TextLines& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool ReadTextFile(const std::string& path, TextLines& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  // Assigned only after a good read, so a failed one leaves the caller's lines unchanged.
  lines = SplitTextLines(bytes);
  return true;
}

bool WriteTextFile(const std::string& path, const TextLines& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::string bytes = JoinCrLf(lines);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the state returned below.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace vidette
