// The designer's command line (print-data file, template file, version of
// the system; all three required), its fixed file names and version check.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// The designer's version (6.4), also the content of the version file that
// the package installs (quillon/designer/CMakeLists.txt).
constexpr char kDesignerVersion[] = QUILLON_DESIGNER_VERSION;
constexpr char kDesignerVersionFile[] = "QuillonDesigner.inf";
constexpr char kDesignDescriptionFile[] = "PFDesignIni.ini";
constexpr char kSyncFile[] = "PFDesign.rsl";
constexpr char kDatabaseFolder[] = "PFDataBase";

struct DesignerArgs {
  std::string dataFile;
  std::string templateFile;
  std::string systemVersion;

  // Nothing unless all three are given and not empty.
  static std::optional<DesignerArgs> Parse(const std::vector<std::string>& args);
};

// The message for a missing or not matching version file; nothing when it
// holds exactly the designer's version.
std::optional<std::string> CheckDesignerVersion(const std::string& folder,
                                                const std::string& systemVersion);

// "Quillon " + version + " | Версия компонента 6.4"
std::string DesignerVersionText(const std::string& systemVersion);

}  // namespace quillon
