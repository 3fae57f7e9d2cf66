// halden-private-cups: a private CUPS server with one PDF queue, for the
// demonstration on a machine whose own printing is not set up.
//
//   halden-private-cups PDF-FOLDER
//
// Prints "CUPS_SERVER=<socket>" and "PRINTER=<queue>" on standard output once
// the queue takes jobs, then copies every PDF the queue writes into
// PDF-FOLDER and names it on standard output, until standard input closes or
// the program gets SIGINT or SIGTERM; the server and its files go with it.
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "tests/cups/cups_server.h"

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
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    constexpr const char* kQueue = tests::CupsServer::kPdfQueue;
    tests::CupsServer cups(tests::CupsServer::Queues::None);
    cups.AddPdfQueue(kQueue);
    cups.SetDefault(kQueue);
    std::cout << "CUPS_SERVER=" << cups.socketPath() << "\nPRINTER=" << kQueue << std::endl;
    std::set<std::string> copied;
    while (!stopRequested && !InputClosed()) {
      for (const std::string& pdf : cups.PdfFiles(kQueue)) {
        if (!copied.insert(pdf).second) continue;
        const fs::path target = out / fs::path(pdf).filename();
        fs::copy_file(pdf, target, fs::copy_options::overwrite_existing, ec);
        std::cout << "PDF: " << (ec ? pdf : target.string()) << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halden-private-cups: %s\n", e.what());
    return 1;
  }
  return 0;
}
