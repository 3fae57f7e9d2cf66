/*
 * Finds a version file in one of two folders and reads it whole, in binary mode so that line ends
 * stay as stored.
 */
#include "quillon/common/version_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace quillon {
namespace {

std::string& Fallback() {
  static std::string folder;
  return folder;
}

}  // namespace

void SetVersionFileFallback(std::string folder) { Fallback() = std::move(folder); }

std::string VersionFilePath(const std::string& folder, const std::string& name) {
  std::error_code ec;
  // An empty fallback has to be ruled out first, or the bare name would be looked up in the
  // current directory.
  if (std::filesystem::exists(folder + name, ec) || Fallback().empty()) return folder + name;
  if (std::filesystem::exists(Fallback() + name, ec)) return Fallback() + name;
  return folder + name;
}

std::optional<std::string> ReadVersionFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // An empty file gives an empty string, not nullopt.
  s << in.rdbuf();
  return s.str();
}

}  // namespace quillon
