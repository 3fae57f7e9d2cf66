// Three quillon-server instances behind HAProxy with the configuration of
// docs/haproxy-quillon-server.cfg (ports moved to free ones): a steady load
// of real clients, one instance killed in the middle, and no request lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <QString>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quillon/client/report_fetch.h"
#include "quillon/common/form_test_support.h"
#include "tests/server_process.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again: with "a" to "aa", the text "a" becomes "aa" and the next search starts at 2.
// `from` must not be empty, as an empty string is found at once and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Overlapping matches count too, since the search moves on by one character: "aa" is found twice
// in "aaa". The log lines counted below cannot overlap.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// `dir` is declared first and so destroyed last, after the proxy and the servers that take their
// reports and configuration from it.
TEST(LoadBalancer, NoClientRequestFailsWhenAnInstanceDies) {
  tests::TempDir dir;
  fs::create_directory(dir.File("reports"));
  testing::OrdersData(40).Write(dir.File("reports/orders.pfd"));
  std::ofstream(dir.File("reports/orders.qpf")) << testing::OrdersTemplate();
  // The server program is expected beside the test binary.
  const std::string program =
      fs::path(::testing::internal::GetArgvs()[0]).parent_path() / "quillon-server";
  std::vector<std::unique_ptr<tests::ServerProcess>> servers;
  std::vector<int> ports;
  for (int i = 0; i < 3; ++i) {
    int port = 0;
    servers.push_back(tests::StartOnFreePort(
        [&](int p) {
          return std::vector<std::string>{
              program,     "--listen",          "127.0.0.1:" + std::to_string(p),
              "--reports", dir.File("reports"), "--workers",
              "1"};
        },
        dir.File("server" + std::to_string(i) + ".log"), {"QT_QPA_PLATFORM=offscreen"}, port));
    ASSERT_TRUE(tests::PortAccepts(port)) << servers.back()->Output();
    ports.push_back(port);
  }
  std::string config = tests::ReadFile(HAPROXY_CONFIG);
  ASSERT_FALSE(config.empty()) << HAPROXY_CONFIG;
  // Instance i takes the place of port 8081 + i, so for i = 2 it is 8083 that becomes ports[2].
  for (int i = 0; i < 3; ++i)
    ReplaceAll(config, "127.0.0.1:" + std::to_string(8081 + i),
               "127.0.0.1:" + std::to_string(ports[i]));
  int front = 0;
  auto haproxy = tests::StartOnFreePort(
      [&](int p) {
        // Works on a fresh copy of `config`, so the "bind" text is still there to replace if
        // another port is asked for. The temporary stream closes at the end of its statement,
        // which completes the file before the command line is returned.
        std::string c = config;
        ReplaceAll(c, "bind 127.0.0.1:8080", "bind 127.0.0.1:" + std::to_string(p));
        std::ofstream(dir.File("haproxy.cfg")) << c;
        return std::vector<std::string>{"/usr/sbin/haproxy", "-db", "-f", dir.File("haproxy.cfg")};
      },
      dir.File("haproxy.log"), {}, front);
  ASSERT_TRUE(tests::PortAccepts(front)) << haproxy->Output();

  // Four clients, each 15 reports one after another; the first instance
  // is killed once a third of them are done.
  constexpr int kClients = 4, kEach = 15;
  // `done` counts failed requests as well, so the wait for 4 * 15 / 3 = 20 of them ends even when
  // requests fail.
  std::atomic<int> done{0}, failed{0};
  // One slot per client, written by its own thread and read after the joins, so no lock is needed.
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      FetchSettings s;
      s.host = "127.0.0.1";
      s.port = front;
      s.timeoutSeconds = 60;
      s.report = "orders";
      // FetchReport keeps its default of three tries, so a broken connection alone does not count
      // as a failed request.
      s.retryWaitMs = 200;
      for (int i = 0; i < kEach; ++i) {
        const FetchResult r = FetchReport(s);
        if (!r.ok) {
          ++failed;
          failures[c] += r.errors.join("\n").toStdString() + "\n";
        }
        ++done;
      }
    });
  while (done < kClients * kEach / 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Counted before the kill, to prove that the first instance was taking load. The negative pid
  // then signals its whole process group, and SIGKILL gives a request in progress no chance to
  // finish.
  const std::size_t servedBefore = Count(servers[0]->Output(), "GET /reports/orders -> 200");
  ::kill(-servers[0]->pid(), SIGKILL);
  for (auto& t : clients) t.join();
  EXPECT_EQ(failed, 0) << failures[0] << failures[1] << failures[2] << failures[3]
                       << haproxy->Output();
  EXPECT_GT(servedBefore, 0u) << "the killed instance had served nothing";
  for (int i = 1; i < 3; ++i)
    EXPECT_GT(Count(servers[i]->Output(), "GET /reports/orders -> 200"), 0u) << i;
  // The clients ask for /reports/orders alone, so these lines are not theirs: they show that
  // health requests reach the surviving instances.
  EXPECT_EQ(Count(servers[1]->Output() + servers[2]->Output(), "GET /health -> 200") > 0, true);
}

}  // namespace
}  // namespace quillon
