// halden-private-cups: a private CUPS server with one PDF queue, for the
// demonstration on a machine whose own printing is not set up.
//
//   halden-private-cups PDF-FOLDER
//
// Prints "CUPS_SERVER=<socket>" and "PRINTER=<queue>" on standard output once
// the queue takes jobs, then puts every job the queue receives into
// PDF-FOLDER as the program sent it (a PDF from the terminal's font
// printing, with its fonts, text and title as Qt wrote them), named after
// the job's title, readable by the user who started the demonstration only
// (through sudo: SUDO_UID, SUDO_GID), and names it on standard output, until
// standard input closes or the program gets SIGINT or SIGTERM; the server
// and its files go with it.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "tests/cups/cups_server.h"
#include "tools/private-cups/job_files.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

// True once standard input has closed (the caller has gone).
bool InputClosed() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 500) <= 0) return false;
  char buf[256];
  return ::read(STDIN_FILENO, buf, sizeof buf) <= 0;
}

// The user id of `variable` (SUDO_UID, SUDO_GID), or -1 when it is not set.
long IdFrom(const char* variable) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return -1;
  char* end = nullptr;
  const long id = std::strtol(text, &end, 10);
  return *end == '\0' && id >= 0 ? id : -1;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: %s PDF-FOLDER\n", argv[0]);
    return argc == 2 ? 0 : 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  if (!fs::is_directory(out)) {
    std::fprintf(stderr, "halden-private-cups: cannot make the folder %s\n", argv[1]);
    return 1;
  }
  const long owner = IdFrom("SUDO_UID"), group = IdFrom("SUDO_GID");
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    constexpr const char* kQueue = tests::CupsServer::kPdfQueue;
    tests::CupsServer cups(tests::CupsServer::Queues::None);
    // A queue that keeps each job as sent: a PDF is not drawn again.
    cups.AddRawQueue(kQueue, tests::CupsServer::ImageableMargins{});
    cups.SetDefault(kQueue);
    std::cout << "CUPS_SERVER=" << cups.socketPath() << "\nPRINTER=" << kQueue << std::endl;
    std::set<int> saved;
    while (!stopRequested && !InputClosed()) {
      for (const auto& entry : fs::directory_iterator(cups.RawJobDir(kQueue), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("job-", 0) != 0) continue;  // ".job-N" is still being written
        const int job = std::atoi(name.c_str() + 4);
        if (job <= 0 || saved.count(job)) continue;
        const std::string bytes = ReadWhole(entry.path());
        const std::string title =
            ReadWhole(cups.RawJobDir(kQueue) + "title-" + std::to_string(job));
        const bool pdf = privatecups::IsPdf(bytes);
        const fs::path target = out / privatecups::JobFileName(title, job, pdf);
        saved.insert(job);
        if (privatecups::SaveJobFile(target.string(), bytes, static_cast<uid_t>(owner),
                                     static_cast<gid_t>(owner < 0 ? -1 : group)))
          std::cout << (pdf ? "PDF: " : "Job: ") << target.string() << std::endl;
        else
          std::cout << "Not saved: " << target.string() << ": " << std::strerror(errno)
                    << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halden-private-cups: %s\n", e.what());
    return 1;
  }
  return 0;
}
