/*
 * Reads a whole file in binary mode, so line ends stay as they are and count in comparisons.
 */
#include "quillon/common/version_file.h"

#include <fstream>
#include <sstream>

namespace quillon {

std::optional<std::string> ReadVersionFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quillon
