/*
 * Builds the file name of a print job and writes its bytes to a new file. The caller passes what
 * IsPdf finds to JobFileName, then joins the name to a folder for SaveJobFile.
 */
#include "tools/private-cups/job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace privatecups {
namespace {

constexpr std::size_t kTitleMax = 120;

}  // namespace

bool IsPdf(std::string_view bytes) { return bytes.substr(0, 5) == "%PDF-"; }

std::string JobFileName(std::string_view title, int job, bool pdf) {
  std::string name;
  for (char c : title) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and pass unchanged.
    const unsigned char b = static_cast<unsigned char>(c);
    name.push_back(c == '/' || b < 0x20 || b == 0x7f ? '_' : c);
  }
  if (name.size() > kTitleMax) {
    // With "x" before two-byte letters, byte 120 continues a letter, so the cut moves to 119.
    std::size_t cut = kTitleMax;
    // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty()) name = "job";
  if (name.front() == '.') name.front() = '_';
  return name + "-" + std::to_string(job) + (pdf ? ".pdf" : ".prn");
}

bool SaveJobFile(const std::string& path, const std::string& bytes, uid_t owner, gid_t group) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The umask may have taken bits from open's mode; this sets exactly 0600.
  bool ok = ::fchmod(fd, 0600) == 0;
  if (ok && owner != static_cast<uid_t>(-1)) ok = ::fchown(fd, owner, group) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    // Kept because unlink may overwrite errno.
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
  }
  return ok;
}

}  // namespace privatecups
