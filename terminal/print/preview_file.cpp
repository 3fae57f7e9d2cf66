#include "terminal/print/preview_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace terminal::print {

PreviewFile CreatePreviewFile(const std::string& base, const std::string& dir) {
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  // Exclusive creation picks the first free name even when another terminal
  // in the same folder is choosing one at the same moment.
  for (unsigned n = 0; n < 100000; ++n) {
    std::string name = base + (n == 0 ? std::string() : std::to_string(n)) + ".txt";
    const int fd = ::open((prefix + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {fd, name};
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace terminal::print
