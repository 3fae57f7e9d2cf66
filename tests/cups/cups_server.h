// A private CUPS server for tests: its own cupsd with every folder under one
// temporary root, listening only on ROOT/cups.sock, with queues whose jobs
// land in folders the test can read. The system's own cupsd (running or not)
// is neither used nor disturbed.
//
// Typical use, at the top of a test and before any thread starts (libcups
// reads CUPS_SERVER once per thread):
//
//   tests::CupsServer cups;                       // Halden_Raw (default) + Halden_PDF
//   ... print to tests::CupsServer::kRawQueue ...
//   auto jobs = cups.WaitForRawJobs(tests::CupsServer::kRawQueue, 1);
//   EXPECT_EQ(jobs[0], "expected bytes");
//
//   tests::CupsServer empty(tests::CupsServer::Queues::None);  // no printers
//
// The constructor sets CUPS_SERVER to the private socket and HOME to a private
// folder (so no ~/.cups/lpoptions changes the default destination) in this
// process's environment; the destructor stops cupsd, removes every file it
// made and puts both variables back. Programs started by the test inherit
// the variables and so see the same server.
//
// cupsd ends with the thread that constructed the server (it gets SIGTERM
// when that thread's process dies, even by a crash), so construct it on the
// thread that runs the test.
//
// Needs root (cupsd and the cups-pdf backend run as root) and the Debian
// packages cups and printer-driver-cups-pdf. Every failure throws
// std::runtime_error with the reason and the end of cupsd's error log.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tests {

class CupsServer {
 public:
  // Queue names made by the default constructor. Halden_Raw is the default
  // destination; in name order (as printer lists show them) Halden_PDF comes
  // first.
  static constexpr const char* kRawQueue = "Halden_Raw";
  static constexpr const char* kPdfQueue = "Halden_PDF";

  enum class Queues { RawAndPdf, None };

  explicit CupsServer(Queues queues = Queues::RawAndPdf);
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // A queue that keeps every job's bytes unchanged: job N goes to
  // RawJobDir(name) + "job-" + N (written whole, then renamed into place),
  // its title (job-name) to RawJobDir(name) + "title-" + N before that.
  void AddRawQueue(const std::string& name);
  // The printable area of a queue's page: its distance from each edge of
  // the paper, in points.
  struct ImageableMargins {
    double left = 0, bottom = 0, right = 0, top = 0;
  };
  // A raw queue as above whose PPD offers one paper, A4 at 600 dpi, with
  // the given printable area; the jobs still pass through unchanged.
  void AddRawQueue(const std::string& name, const ImageableMargins& margins);
  // A queue that turns every job into a PDF in PdfDir(name) through cups-pdf.
  void AddPdfQueue(const std::string& name);
  void RemoveQueue(const std::string& name);
  void SetDefault(const std::string& name);

  // Waits until cupsd has no pending or processing job (every backend has
  // finished). Throws after timeoutMs.
  void WaitUntilIdle(int timeoutMs = 30000) const;

  // The jobs a raw queue has received so far, oldest first, as raw bytes.
  std::vector<std::string> RawJobs(const std::string& queue) const;
  // Waits until the queue has at least `count` jobs, then returns them all.
  std::vector<std::string> WaitForRawJobs(const std::string& queue, std::size_t count,
                                          int timeoutMs = 30000) const;

  // Paths of the PDFs a PDF queue has written so far, oldest first.
  std::vector<std::string> PdfFiles(const std::string& queue) const;
  // Waits until at least `count` PDFs are complete, then returns their paths.
  std::vector<std::string> WaitForPdfFiles(const std::string& queue, std::size_t count,
                                           int timeoutMs = 60000) const;
  // The text of a PDF (pdftotext -layout, UTF-8).
  static std::string PdfText(const std::string& pdfPath);

  const std::string& root() const { return root_; }  // no trailing '/'
  const std::string& socketPath() const { return socket_; }
  const std::string& home() const { return home_; }       // the private HOME
  std::string RawJobDir(const std::string& queue) const;  // trailing '/'
  std::string PdfDir(const std::string& queue) const;     // trailing '/'
  std::string ErrorLogTail() const;                       // last lines of cupsd's log

  // Runs a CUPS command-line tool (lpadmin, lp, lpstat, ...) against this
  // server; returns its exit code and, when `output` is given, its stdout and
  // stderr.
  int RunTool(const std::vector<std::string>& argv, std::string* output = nullptr) const;

 private:
  void WriteConfig();
  void StartDaemon();
  void Stop();
  void RestoreEnvironment();
  void RunAdmin(const std::vector<std::string>& argv) const;
  [[noreturn]] void Fail(const std::string& what) const;

  std::string root_, socket_, home_;
  std::vector<std::string> pdfConfigs_;  // instance files under /etc/cups
  pid_t pid_ = -1;
  bool hadServer_ = false, hadHome_ = false;
  std::string oldServer_, oldHome_;
};

}  // namespace tests
