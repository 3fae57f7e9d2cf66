#include "platform/probe_local_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_place_files.h"

namespace platform {
namespace {

// Creates `name` exclusively in the folder `dir` (an open descriptor or
// AT_FDCWD) and removes it again. O_EXCL never follows a link in place of
// the file.
char ProbeIn(int dir, const std::string& name) {
  const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    ::unlinkat(dir, name.c_str(), 0);
    return '1';
  }
  return errno == EEXIST ? '2' : '0';
}

}  // namespace

char ProbeLocalFile(const std::string& path) { return ProbeIn(AT_FDCWD, path); }

char ProbeLocalFile(const HostPlace& place) {
  if (!place.InDrive()) return ProbeLocalFile(place.inDrive);
  const std::size_t slash = place.inDrive.rfind('/');
  const std::string name =
      slash == std::string::npos ? place.inDrive : place.inDrive.substr(slash + 1);
  if (name.empty()) return '0';  // the drive's root is no file
  const HostPlace folder{place.root,
                         slash == std::string::npos ? "" : place.inDrive.substr(0, slash)};
  const int dir = OpenHostPlace(folder, O_PATH | O_DIRECTORY);
  if (dir < 0) return '0';
  const char result = ProbeIn(dir, name);
  ::close(dir);
  return result;
}

}  // namespace platform
