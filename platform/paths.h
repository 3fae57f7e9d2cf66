// Folders and file names: the temporary and working directories, and names
// that the host sends in Windows form ("C:\TEMP\X.TXT", "REPORT.TXT").
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform {

// The temporary directory with a trailing '/': $TMPDIR, else /tmp.
std::string TempDir();
// The current working directory (no trailing '/').
std::string WorkingDir();
// The user's settings folder (no trailing '/'): $XDG_CONFIG_HOME when it is
// an absolute path, else $HOME/.config.
std::string ConfigHome();
// The folder of the installation's own settings files (the example
// Morva.ini, the print-form programs' version files), with a trailing '/':
// /etc/halden/ for the package.
std::string SystemSettingsDir();
// The folder of the installation's documents (the preview's help page),
// with a trailing '/': /usr/share/doc/halden-workstation/ for the package.
std::string InstalledDocDir();

// Where a host name lands. A drive name is a path inside its drive's folder:
// `root` is that folder (with trailing '/') and `inDrive` the rest, with '.'
// and '..' resolved as the drive's own file system would ('..' at the root
// stays there), so it never starts with '/' or holds a '..'. Any other name
// has an empty `root` and its whole local path in `inDrive`.
struct HostPlace {
  std::string root;
  std::string inDrive;

  bool InDrive() const { return !root.empty(); }
  std::string Path() const { return root + inDrive; }
};

// Maps host-supplied Windows-style names to local paths.
//  - a name with neither '\' nor '/' goes into TempDir();
//  - '\' becomes '/';
//  - a drive prefix "X:" maps through the drive table (letter, any case ->
//    local folder) and stays inside that folder; a letter without an entry
//    maps to DefaultDriveRoot(X).
class HostPathMapper {
 public:
  HostPathMapper() = default;
  explicit HostPathMapper(std::map<char, std::string> drives);

  // Reads the `DRIVES` section of a Morva.ini (key = letter, value = folder).
  static HostPathMapper FromIni(const std::string& iniPath);
  // Every name beneath `folder`: a name without a folder at its top, a
  // drive's names in a folder named by the lower-case letter, any other
  // path by its components; '.' and '..' resolve and never leave it.
  static HostPathMapper Confined(const std::string& folder);

  HostPlace Place(std::string_view hostName) const;
  std::string Map(std::string_view hostName) const { return Place(hostName).Path(); }

  // $XDG_DATA_HOME (default ~/.local/share) + "/vestrel/drives/" + lower-case
  // letter + "/".
  static std::string DefaultDriveRoot(char letter);

 private:
  std::map<char, std::string> drives_;  // upper-case letter -> folder with trailing '/'
  std::string confined_;                // with trailing '/'; empty when not confined
};

}  // namespace platform
