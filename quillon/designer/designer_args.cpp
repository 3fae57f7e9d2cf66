/*
 * Checks what the designer needs at startup: its three arguments, and a version file that matches
 * the built-in version. Failures come back as values, not exceptions: nullopt from Parse, a ready
 * message for the user from CheckDesignerVersion.
 */
#include "quillon/designer/designer_args.h"

#include "quillon/common/version_file.h"

namespace quillon {

std::optional<DesignerArgs> DesignerArgs::Parse(const std::vector<std::string>& args) {
  // Arguments after the third are ignored.
  if (args.size() < 3 || args[0].empty() || args[1].empty() || args[2].empty()) return std::nullopt;
  return DesignerArgs{args[0], args[1], args[2]};
}

std::optional<std::string> CheckDesignerVersion(const std::string& folder,
                                                const std::string& systemVersion) {
  const std::string path = VersionFilePath(folder, kDesignerVersionFile);
  const auto required = ReadVersionFile(path);
  if (!required) return "Не возможно запустить \"Дизайнер ПФ\", не найден файл \"" + path + "\" !";
  // The comparison is exact, so for version 6.4 a file holding "6.4" and a line break does not
  // match.
  if (*required != kDesignerVersion)
    return "Не возможно запустить \"Дизайнер ПФ\", т.к. текущая версия компонента \"" +
           std::string(kDesignerVersion) + "\", а Quillon " + systemVersion +
           " требуется версия \"" + *required + "\" ! Обратитесь за помощью к администратору.";
  return std::nullopt;
}

std::string DesignerVersionText(const std::string& systemVersion) {
  return "Quillon " + systemVersion + " | Версия компонента " + kDesignerVersion;
}

}  // namespace quillon
