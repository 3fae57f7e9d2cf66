#include "terminal/session/morva_ini_check.h"

#include "platform/bounded_read.h"

namespace terminal::session {
namespace {

// Why the content cannot be the configuration; empty when it can.
std::string ContentProblem(const std::string& content, const platform::IniFile& ini) {
  // Tested first, so that a blank file is called empty and not blamed for lacking [main].
  if (content.find_first_not_of(" \t\r\n") == std::string::npos) return "файл пуст";
  if (content.find('\0') != std::string::npos) return "это не текстовый файл";
  if (!ini.HasSection("main")) return "в нём нет раздела [main]";
  return {};
}

}  // namespace

MorvaIni LoadMorvaIni(const std::string& path) {
  MorvaIni result;
  std::string content;
  std::string reason;
  switch (platform::ReadFileBounded(path, content)) {
    case platform::ReadStatus::Ok:
      result.ini = platform::IniFile::Parse(content);
      reason = ContentProblem(content, result.ini);
      break;
    case platform::ReadStatus::Missing: reason = "файл не найден"; break;
    case platform::ReadStatus::Directory: reason = "это папка"; break;
    case platform::ReadStatus::TooLarge:
      reason = "он больше " + std::to_string(platform::kMaxConfigFileBytes / (1024 * 1024)) + " МБ";
      break;
    case platform::ReadStatus::Unreadable: reason = "его нельзя прочитать"; break;
  }
  if (!reason.empty()) {
    result.ini = platform::IniFile();
    result.problem = "INI файл " + path + " непригоден: " + reason + ".";
  }
  return result;
}

}  // namespace terminal::session
