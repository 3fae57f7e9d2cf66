/*
 * Checks the folder lookups and the mapping of host names to local paths, mostly through tables of
 * a name and its expected result. The fixture pins the environment variables that the mapping
 * reads, so the expected paths are the same on every machine. Drive names are checked both as a
 * joined path and as root and rest apart, because the split is what shows that '..' stayed inside.
 * The confined mapper is tested without the fixture, as its results depend on neither the
 * environment nor a drive table.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "platform/ini_file.h"

namespace platform {
namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Given without a trailing '/', so the expected paths also show that TempDir adds one.
    setenv("TMPDIR", "/tmp/halden-test-tmp", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
  }
  void TearDown() override {
    // The variables are removed, not put back to what they were before the test.
    unsetenv("TMPDIR");
    unsetenv("XDG_DATA_HOME");
  }
};

TEST_F(PathsTest, TempDirEndsWithSeparator) {
  EXPECT_EQ(TempDir(), "/tmp/halden-test-tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(TempDir(), "/tmp/");
}

TEST_F(PathsTest, ConfigHomeIsTheXdgFolderOrTheHomesConfig) {
  // The cases cover the two ways to be passed over, an empty value and a relative path, besides
  // the variable not being set at all. An empty HOME falls back to ".".
  struct Case {
    const char* xdg;  // nullptr: not set
    const char* home;
    std::string expected;
  } cases[] = {
      {"/cfg", "/home/u", "/cfg"},        {nullptr, "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"}, {"relative/cfg", "/home/u", "/home/u/.config"},
      {nullptr, "", "./.config"},
  };
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(ConfigHome(), c.expected) << (c.xdg ? c.xdg : "-") << " " << c.home;
  }
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(PathsTest, HostNamesMapToLocalPaths) {
  // One folder comes without a trailing '/' and one with it, and the letters differ in case; both
  // must end up in the same normal form. E has no entry and so lands under XDG_DATA_HOME.
  HostPathMapper mapper({{'c', "/srv/c"}, {'D', "/mnt/d/"}});
  struct Case {
    const char* host;
    const char* local;
  } cases[] = {
      {"REPORT.TXT", "/tmp/halden-test-tmp/REPORT.TXT"},
      {"C:\\TEMP\\X.TXT", "/srv/c/TEMP/X.TXT"},
      {"c:\\x.txt", "/srv/c/x.txt"},
      {"D:\\A\\B", "/mnt/d/A/B"},
      {"E:\\OUT.TXT", "/data/vestrel/drives/e/OUT.TXT"},
      {"sub\\file", "sub/file"},
      {"/var/tmp/f", "/var/tmp/f"},
  };
  for (const Case& c : cases) EXPECT_EQ(mapper.Map(c.host), c.local) << c.host;
}

// A drive letter stands for a drive: '.' and '..' resolve inside it, and
// '..' at its root stays at the root. Names without a drive keep theirs.
TEST_F(PathsTest, DriveNamesStayInsideTheirDrive) {
  HostPathMapper mapper({{'Q', "/srv/q"}});
  // Only a component that is exactly ".." climbs, so "..x" and "x.." are ordinary names. In
  // "Q:\a\..\..\x" the first ".." takes back "a", the second finds nothing left to take, and "x"
  // remains. The last two cases have no drive: their root is empty and their ".." is kept as it
  // came.
  struct Case {
    const char* host;
    const char* root;
    const char* inDrive;
  } cases[] = {
      {"Q:\\..\\x", "/srv/q/", "x"},
      {"Q:\\a\\..\\..\\x", "/srv/q/", "x"},
      {"Q:\\.\\x", "/srv/q/", "x"},
      {"q:\\sub\\..\\x", "/srv/q/", "x"},
      {"Q:..\\..\\x", "/srv/q/", "x"},
      {"Q:\\a\\.\\b\\\\c\\", "/srv/q/", "a/b/c"},
      {"Q:\\..", "/srv/q/", ""},
      {"Q:/a/../../etc/passwd", "/srv/q/", "etc/passwd"},
      {"Q:\\..x\\x..", "/srv/q/", "..x/x.."},
      {"..\\x", "", "../x"},
      {"sub\\..\\x", "", "sub/../x"},
  };
  for (const Case& c : cases) {
    const HostPlace place = mapper.Place(c.host);
    EXPECT_EQ(place.root, c.root) << c.host;
    EXPECT_EQ(place.inDrive, c.inDrive) << c.host;
    EXPECT_EQ(mapper.Map(c.host), std::string(c.root) + c.inDrive) << c.host;
  }
}

TEST_F(PathsTest, DrivesSectionOfIni) {
  // One name per process: test runs side by side never share the file.
  const std::string ini = "/tmp/halden-paths-test-" + std::to_string(getpid()) + ".ini";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before FromIni reads it. The lower-case section name and the spaces around '=' are
  // deliberate input: the C drive must be found all the same, and the key LONG must do no harm.
  std::ofstream(ini) << "[main]\nPORT=23\n[drives]\nC = /home/u/c\nQ=\nLONG=/x\n";
  HostPathMapper mapper = HostPathMapper::FromIni(ini);
  EXPECT_EQ(mapper.Map("C:\\TEMP\\A.TXT"), "/home/u/c/TEMP/A.TXT");
  EXPECT_EQ(mapper.Map("Q:\\A"), "/data/vestrel/drives/q/A");  // empty entry: default
  std::remove(ini.c_str());
}

}  // namespace
}  // namespace platform

// A mapper confined to one folder (a browser session's): every name lands
// beneath it, whatever drive, folder or '..' the host names, and the drive
// table of the configuration is not used.
TEST(ConfinedHostPaths, EveryNameStaysInTheFolder) {
  const platform::HostPathMapper mapper = platform::HostPathMapper::Confined("/srv/session/7");
  // "d:\a\..\..\..\b" loses its prefix, resolves to "b" and gets the drive's folder back in front:
  // "d/b". The extra ".." therefore cannot even reach the folder of another drive. The two leading
  // separators of the server name only make empty components, which are dropped.
  struct Case {
    const char* host;
    const char* root;
    const char* inFolder;
  } cases[] = {
      {"REPORT.TXT", "/srv/session/7/", "REPORT.TXT"},
      {"C:\\TEMP\\X.TXT", "/srv/session/7/", "c/TEMP/X.TXT"},
      {"d:\\a\\..\\..\\..\\b", "/srv/session/7/", "d/b"},
      {"/etc/passwd", "/srv/session/7/", "etc/passwd"},
      {"..\\..\\etc\\shadow", "/srv/session/7/", "etc/shadow"},
      {"sub/./file", "/srv/session/7/", "sub/file"},
      {"\\\\server\\share\\f", "/srv/session/7/", "server/share/f"},
  };
  for (const Case& c : cases) {
    const platform::HostPlace p = mapper.Place(c.host);
    EXPECT_EQ(p.root, c.root) << c.host;
    EXPECT_EQ(p.inDrive, c.inFolder) << c.host;
    // True here even for names without a drive, since a confined mapper always fills in the root.
    EXPECT_TRUE(p.InDrive()) << c.host;
  }
}
