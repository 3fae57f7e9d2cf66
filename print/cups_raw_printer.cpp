// Raw printing through libcups. A document is kept in an unnamed temporary
// file while the host sends it and goes to the queue as one raw job when it
// ends, so a host that pauses in the middle of a job never meets the
// server's idle time-outs, and the job prints whole or not at all.
#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "platform/write_all.h"
#include "print/raw_printer.h"

namespace print {
namespace {

int OpenSpoolFile() {
  const std::string dir = platform::TempDir();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = dir + "halden-raw-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

class CupsRawPrinter final : public RawPrinter {
 public:
  ~CupsRawPrinter() override { Close(); }

  bool Open(const std::string& printerName) override {
    Close();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
    if (!dest) return false;
    queue_ = dest->name;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    accepting_ = !accepting || std::string(accepting) != "false";
    cupsFreeDests(1, dest);
    return true;
  }

  bool StartDocument(const std::string& title, int copies, bool landscape) override {
    DropDocument();
    if (queue_.empty() || !accepting_) return false;
    spool_ = OpenSpoolFile();
    if (spool_ < 0) return false;
    title_ = title;
    copies_ = copies < 1 ? 1 : copies;
    landscape_ = landscape;
    return true;
  }

  bool Write(const unsigned char* bytes, std::size_t length) override {
    if (spool_ < 0) return false;
    if (platform::WriteAll(spool_, bytes, length) != length) spoolBroken_ = true;
    return !spoolBroken_;
  }

  bool EndDocument() override {
    if (spool_ < 0) return false;
    // A document that did not fit the spool file is dropped, not printed
    // in part.
    const bool ok = !spoolBroken_ && Submit();
    DropDocument();
    return ok;
  }

  void Close() override {
    DropDocument();
    queue_.clear();
  }

 private:
  void DropDocument() {
    if (spool_ >= 0) ::close(spool_);
    spool_ = -1;
    spoolBroken_ = false;
  }

  bool Submit() {
    const off_t size = ::lseek(spool_, 0, SEEK_END);
    if (size <= 0) return size == 0;  // an empty document prints nothing
    ::lseek(spool_, 0, SEEK_SET);

    // A connection of its own: the thread's default connection may be busy
    // with other requests (printer lists, the default destination).
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    if (!http) return false;
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddIntegerOption("copies", copies_, count, &options);
    count = cupsAddOption("orientation-requested", landscape_ ? "4" : "3", count, &options);
    bool ok = false;
    const int job = cupsCreateJob(http, queue_.c_str(), title_.c_str(), count, options);
    if (job > 0 && cupsStartDocument(http, queue_.c_str(), job, title_.c_str(), CUPS_FORMAT_RAW,
                                     1) == HTTP_STATUS_CONTINUE) {
      ok = true;
      char buf[16384];
      for (;;) {
        const ssize_t n = ::read(spool_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          ok = n == 0;
          break;
        }
        if (cupsWriteRequestData(http, buf, static_cast<std::size_t>(n)) != HTTP_STATUS_CONTINUE) {
          ok = false;
          break;
        }
      }
      ok = cupsFinishDocument(http, queue_.c_str()) == IPP_STATUS_OK && ok;
      if (!ok) cupsCancelJob2(http, queue_.c_str(), job, 0);
    }
    cupsFreeOptions(count, options);
    httpClose(http);
    return ok;
  }

  std::string queue_;
  bool accepting_ = false;
  int spool_ = -1;
  bool spoolBroken_ = false;
  std::string title_;
  int copies_ = 1;
  bool landscape_ = false;
};

}  // namespace

std::unique_ptr<RawPrinter> MakeCupsRawPrinter() { return std::make_unique<CupsRawPrinter>(); }

}  // namespace print
