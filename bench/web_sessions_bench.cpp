// The browser terminal's gateway under many sessions: one morvex-web
// process, N pages (WebSocket clients in this process that acknowledge
// every frame as a page does), each session receiving a stream of 80-column
// text lines from a host on loopback. Reported per run of N: the gateway
// process's resident memory per session and its CPU time per MB of host
// stream, and, as the peer in the same run, the reader alone on the same
// stream (no frames, no WebSocket): the ratio is what the gateway adds.
//   web_sessions_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "terminal/session/testing/interpreter_fixture.h"
#include "terminal/web/testing/page_client.h"
#include "tests/temp_dir.h"
#include "tools/testhost/test_host.h"

namespace {

using namespace std::chrono_literals;

// 80-column lines of text ending in CR LF, and a marker the pages look for.
std::string Stream(std::size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    while (line.size() < 78) line += char('a' + line.size() % 26);
    s += line + "\r\n";
  }
  return s + "END-OF-STREAM";
}

// Resident memory (kB) and CPU time (s) of a process, from /proc.
long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void GatewaySessions(benchmark::State& state) {
  const int sessions = int(state.range(0));
  // Some 10 to 30 MB in all: less per session as the sessions grow.
  const std::size_t perSession = sessions <= 10 ? 1 << 20 : sessions <= 100 ? 256 << 10 : 64 << 10;
  const std::string stream = Stream(perSession);
  tests::TempDir dir;
  std::atomic<bool> go{false};
  testhost::Listener host([&](testhost::Peer& peer, int) {
    while (!go.load()) std::this_thread::sleep_for(5ms);
    peer.Send(stream);
    peer.ReadToEnd(120s);
  });
  std::ofstream(dir.File("Morva.ini"))
      << "[main]\nSERVER=127.0.0.1\nPORT=" << host.port() << "\nSERVER_TYPE=1\nNO_DALAY=1\n";
  for (auto _ : state) {
    // The gateway as its own process, so that its figures are its own.
    const std::string port_file = dir.File("port");
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("VESTREL_REGISTRY", dir.File("registry.sqlite").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
      setenv("CUPS_SERVER", dir.File("no-cups.sock").c_str(), 1);
      const std::string n = std::to_string(sessions + 10);
      const std::string program = platform::ExecutableDir() + "morvex-web";
      const std::string err = dir.File("gateway.log");
      freopen(err.c_str(), "w", stderr);
      execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--ini",
            dir.File("Morva.ini").c_str(), "--state", dir.File("state").c_str(), "--sessions",
            n.c_str(), "--per-address", n.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int port = 0;
    for (int i = 0; i < 400 && port == 0; ++i) {
      std::this_thread::sleep_for(25ms);
      std::ifstream log(dir.File("gateway.log"));
      std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      const std::size_t at = text.find("127.0.0.1:");
      if (at != std::string::npos) port = std::atoi(text.c_str() + at + 10);
    }
    if (port == 0) {
      state.SkipWithError("the gateway did not start");
      kill(pid, SIGKILL);
      break;
    }
    const long rssIdle = RssKb(pid);
    std::vector<std::unique_ptr<terminal::web::PageClient>> pages;
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    for (int i = 0; i < sessions; ++i)
      pages.push_back(std::make_unique<terminal::web::PageClient>(port, "", origin));
    host.WaitConnections(sessions, 60s);
    const double cpuBefore = CpuSeconds(pid);
    go = true;
    std::vector<std::thread> readers;
    std::atomic<int> done{0};
    for (auto& p : pages)
      readers.emplace_back([&, page = p.get()] {
        if (page->WaitFor(
                [&] {
                  for (int y = 0; y < page->screen().rows(); ++y)
                    if (page->RowText(y).find("END-OF-STREAM") != std::string::npos) return true;
                  return false;
                },
                120s))
          ++done;
      });
    for (auto& t : readers) t.join();
    const double cpu = CpuSeconds(pid) - cpuBefore;
    const long rss = RssKb(pid);
    state.counters["sessions_done"] = done.load();
    state.counters["rss_kB_per_session"] = double(rss - rssIdle) / sessions;
    state.counters["cpu_ms_per_MB"] = 1000.0 * cpu / (double(stream.size()) * sessions / (1 << 20));
    pages.clear();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    go = false;
  }
}
BENCHMARK(GatewaySessions)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The peer: the same stream through the reader into the cell model, on
// this thread, without frames or a WebSocket.
void ReaderAlone(benchmark::State& state) {
  const std::string stream = Stream(1 << 20);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::size_t bytes = 0;
  for (auto _ : state) {
    terminal::session::InterpreterFixture::Options o;
    o.render = false;
    terminal::session::InterpreterFixture f(o);
    for (std::size_t at = 0; at < stream.size(); at += 32096)
      f.link.blocks.push_back(stream.substr(at, 32096));
    f.link.keepSent = false;
    f.thread->Execute();
    bytes += stream.size();
  }
  getrusage(RUSAGE_SELF, &after);
  const double cpu = double(after.ru_utime.tv_sec - before.ru_utime.tv_sec + after.ru_stime.tv_sec -
                            before.ru_stime.tv_sec) +
                     double(after.ru_utime.tv_usec - before.ru_utime.tv_usec +
                            after.ru_stime.tv_usec - before.ru_stime.tv_usec) /
                         1e6;
  state.counters["cpu_ms_per_MB"] = 1000.0 * cpu / (double(bytes) / (1 << 20));
  state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(ReaderAlone)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
