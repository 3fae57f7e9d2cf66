/*
 * Finds the program's folders from the environment and from build-time constants, and turns file
 * names sent by a host into local paths. A mapper is filled once, from a drive table, an ini file
 * or a single confining folder, and Place then only reads it. Place normalises separators, picks a
 * root and lets ResolvedInside reduce the rest so that '..' cannot climb above that root. Names
 * without a drive skip this step unless the mapper is confined.
 */
#include "paths.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "ini_file.h"

namespace platform {
namespace {

// An empty string becomes "/", which is why the drive table drops empty folders before calling
// this: such an entry would otherwise map its drive to the local root.
std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

// A variable that is set but empty counts as not set.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

}  // namespace

std::string TempDir() { return WithSlash(EnvOr("TMPDIR", "/tmp")); }

std::string ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  // Without a usable HOME the result is relative to the working directory: "./.config".
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config";
}

std::string SystemSettingsDir() { return HALDEN_SETTINGS_DIR; }

std::string InstalledDocDir() { return HALDEN_DOC_DIR; }

std::string WorkingDir() {
  char buf[PATH_MAX];
  // getcwd fails when, for instance, the directory has been removed or its path does not fit; "."
  // still names the current directory then.
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

// Keys are folded to upper case, as Place looks them up that way. Should both 'C' and 'c' be
// given, 'c' wins in ASCII, since the map yields it later. Entries that are dropped here fall back
// to DefaultDriveRoot.
HostPathMapper::HostPathMapper(std::map<char, std::string> drives) {
  for (auto& [letter, folder] : drives)
    if (std::isalpha(static_cast<unsigned char>(letter)) && !folder.empty())
      drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] =
          WithSlash(folder);
}

HostPathMapper HostPathMapper::FromIni(const std::string& iniPath) {
  IniFile ini = IniFile::Load(iniPath);
  std::map<char, std::string> drives;
  // Longer keys are skipped, not cut to their first letter.
  for (const std::string& key : ini.Keys("DRIVES"))
    if (key.size() == 1) drives[key[0]] = ini.ReadString("DRIVES", key, "");
  return HostPathMapper(std::move(drives));
}

// Only builds the name; the folder is not created here.
std::string HostPathMapper::DefaultDriveRoot(char letter) {
  const char* home = std::getenv("HOME");
  std::string data = EnvOr("XDG_DATA_HOME", std::string(home ? home : "") + "/.local/share");
  return WithSlash(data) + "vestrel/drives/" +
         static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + "/";
}

HostPathMapper HostPathMapper::Confined(const std::string& folder) {
  HostPathMapper m;
  // Never empty after WithSlash, so Place can use emptiness as the sign that a mapper is not
  // confined.
  m.confined_ = WithSlash(folder);
  return m;
}

namespace {

// The components of a '/'-separated path, '.' dropped and each '..' taking
// back the one before it, never more than the start; joined with '/'.
std::string ResolvedInside(std::string_view path) {
  std::vector<std::string_view> parts;
  // The last component ends at path.size(), which puts start one past it and ends the loop.
  // "/a/../../etc/passwd" pushes "a", pops it, ignores the second "..", and yields "etc/passwd".
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(parts[i]);
  }
  return out;
}

}  // namespace

HostPlace HostPathMapper::Place(std::string_view hostName) const {
  if (!confined_.empty()) {
    std::string name(hostName);
    for (char& c : name)
      if (c == '\\') c = '/';
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
      // A drive is a folder of its own: '..' stops at its top.
      const std::string inDrive = ResolvedInside(std::string_view(name).substr(2));
      const std::string drive(1, char(std::tolower(static_cast<unsigned char>(name[0]))));
      // A bare "d:" or "d:\.." gives just "d", the drive's own folder without a trailing '/'.
      return {confined_, inDrive.empty() ? drive : drive + "/" + inDrive};
    }
    return {confined_, ResolvedInside(name)};
  }
  // Tested before the drive prefix, so a prefix counts only in a name that also holds a separator.
  if (hostName.find_first_of("\\/") == std::string_view::npos)
    return {"", TempDir() + std::string(hostName)};
  std::string name(hostName);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.size() < 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0])))
    return {"", name};
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  auto it = drives_.find(letter);
  // The components after "X:" stay inside the drive.
  return {it != drives_.end() ? it->second : DefaultDriveRoot(letter),
          ResolvedInside(std::string_view(name).substr(2))};
}

}  // namespace platform
