// quillon-server as clients and administrators meet it: raw HTTP over
// loopback sockets (edge cases of the protocol, clients that leave early,
// log lines), the real client against its answers, and the temporary
// folder it works in.
#include <gtest/gtest.h>
#include <poll.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "quillon/client/report_fetch.h"
#include "quillon/common/form_test_support.h"
#include "tests/server_process.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Neither flag is set after an orderly close, so a test that wants a complete answer checks both
// flags as well as the bytes. Bytes read before a reset or a time-out are kept.
struct RawAnswer {
  std::string bytes;
  bool reset = false;     // the connection was reset instead of closed
  bool timedOut = false;  // nothing more came for the whole wait
};

// Sends `request` on a new loopback connection (closing the sending side
// after it when `halfClose`) and reads until the server closes, at most
// `waitSeconds`.
RawAnswer Exchange(int port, const std::string& request, bool halfClose = false,
                   int waitSeconds = 20) {
  RawAnswer a;
  const int fd = tests::ConnectLoopback(port);
  // A connection that cannot be made is reported as a reset with no bytes, so callers need no
  // separate failure path.
  if (fd < 0) {
    a.reset = true;
    return a;
  }
  // One send may take only part of a long request, hence the loop. A failed send ends it without
  // giving up: the server may have refused an oversized head and closed early, and its answer is
  // still worth reading. MSG_NOSIGNAL turns a write to a closed connection into an error instead
  // of a SIGPIPE that would end the test program.
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  if (halfClose) ::shutdown(fd, SHUT_WR);
  // The deadline covers the whole answer, not each read, so a server that sends a few bytes at a
  // time cannot stretch the wait. With `waitSeconds` 0 nothing is left on the first round: the
  // request is sent, `timedOut` is set and the socket is closed unread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  char buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      a.timedOut = true;
      break;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // Zero from read is the orderly end of the stream; errno has a meaning only for a negative
    // result.
    if (n < 0) a.reset = errno == ECONNRESET;
    if (n <= 0) break;
    a.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return a;
}

// The request does not ask for the connection to be closed. Exchange reads until the close, so an
// answer left on an open connection shows up as `timedOut`.
std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Without a line end the whole text comes back, since find then gives npos; an empty answer gives
// an empty line.
std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string Body(const std::string& answer) {
  // The first blank line ends the headers, and the 4 skips its "\r\n\r\n". An answer cut off
  // within its headers has an empty body.
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// quillon-server on a free loopback port with a private temporary folder
// and these reports: small (40 rows), slow (many rows), broken (damaged
// print data), torn (a template cut off in the middle).
class ServedReports : public ::testing::Test {
 protected:
  // Large enough to keep a worker busy while a test queues more requests behind it and watches
  // some of them give up.
  static constexpr int kSlowRows = 30000;
  // The health text expected by ClientsThatLeaveWhileQueuedHarmNoOne, two busy and two queued out
  // of four requests, depends on this number.
  static constexpr int kWorkers = 2;

  // Both folders and the report files are complete before Start runs, so the server cannot meet a
  // report that is still being written, and its TMPDIR exists from the beginning.
  void SetUp() override {
    fs::create_directory(dir_.File("reports"));
    fs::create_directory(dir_.File("tmp"));
    const std::string reports = dir_.File("reports/");
    testing::OrdersData(40).Write(reports + "small.pfd");
    std::ofstream(reports + "small.qpf") << testing::OrdersTemplate();
    testing::OrdersData(kSlowRows).Write(reports + "slow.pfd");
    std::ofstream(reports + "slow.qpf") << testing::OrdersTemplate();
    std::ofstream(reports + "broken.qpf") << testing::OrdersTemplate();
    // The template beside it is intact, so an error for this report has to name the .pfd file.
    std::ofstream(reports + "broken.pfd", std::ios::binary) << "99#[Main]";
    const std::string form = testing::OrdersTemplate();
    // Here it is the other way round: half of the template's bytes are gone and the data is good,
    // so the error has to name the .qpf file and a line in it.
    std::ofstream(reports + "torn.qpf") << form.substr(0, form.size() / 2);
    testing::OrdersData(3).Write(reports + "torn.pfd");
    // A report whose expression never ends.
    std::ofstream(reports + "hang.qpf") << testing::OrdersTemplate(
        testing::Field("Hang", "=(function(){for(;;){}})()", "15cm", "1cm"));
    // With good data the endless script is the one obstacle to this report, which lets the
    // OneWorker tests hold a worker for as long as the time limit allows.
    testing::OrdersData(3).Write(reports + "hang.pfd");
    Start(ServerOptions());
  }
  // Called from SetUp, when the test object is fully constructed, so an override in a derived
  // fixture takes effect; from a constructor it would not.
  virtual std::vector<std::string> ServerOptions() {
    return {"--workers", std::to_string(kWorkers)};
  }
  // The server program is looked up in the folder of the test program itself, as taken from
  // argv[0], so both have to be built into one folder.
  void Start(const std::vector<std::string>& extra) {
    const std::string program =
        fs::path(::testing::internal::GetArgvs()[0]).parent_path() / "quillon-server";
    server_ = tests::StartOnFreePort(
        [&](int port) {
          // The port is known only inside StartOnFreePort, so the command line is put together by
          // this callback from the port it is handed.
          std::vector<std::string> argv{program, "--listen", "127.0.0.1:" + std::to_string(port),
                                        "--reports", dir_.File("reports")};
          argv.insert(argv.end(), extra.begin(), extra.end());
          return argv;
        },
        dir_.File("server.log"), {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + dir_.File("tmp")},
        port_);
    ASSERT_TRUE(tests::PortAccepts(port_)) << server_->Output();
  }
  FetchSettings Settings(const QString& report, int timeoutSeconds = 60) {
    FetchSettings s;
    s.host = "127.0.0.1";
    s.port = port_;
    s.timeoutSeconds = timeoutSeconds;
    s.report = report;
    // A short pause between tries keeps the retrying tests quick;
    // ClientTriesADeterministicFailureOnce also sizes its waiting time by it.
    s.retryWaitMs = 100;
    return s;
  }
  // Waits until the log holds `count` lines with `what`.
  bool WaitForLog(const std::string& what, std::size_t count, int seconds = 60) {
    // Twenty rounds of 50 ms make a second, so the default of 60 allows 1200 rounds. The log is
    // read afresh in each round, and text already there counts at once.
    for (int i = 0; i < seconds * 20; ++i) {
      if (Count(server_->Output(), what) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits until GET /health says `state`.
  bool WaitForHealth(const std::string& state, int seconds = 60) {
    // The text is sought in the whole answer, headers included. A refused connection gives no
    // bytes and merely leads to the next round. The time of each request comes on top of the 50 ms
    // pause, so the wait can last longer than `seconds`.
    for (int i = 0; i < seconds * 20; ++i) {
      if (Exchange(port_, Get("/health")).bytes.find(state) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Whether the server's temporary folder comes to hold no job folder
  // (quillon-server-*) any more.
  bool TemporaryFolderEmpties() {
    // Up to 200 rounds of 50 ms, ten seconds, because a job folder may go a little after the
    // answer is sent. Entries with other names are ignored.
    for (int i = 0; i < 200; ++i) {
      bool jobs = false;
      for (const auto& entry : fs::directory_iterator(dir_.File("tmp")))
        jobs = jobs || entry.path().filename().string().rfind("quillon-server-", 0) == 0;
      if (!jobs) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Members are destroyed in reverse order, so `server_` goes before `dir_`, the folder that holds
  // its reports, log and temporary files.
  tests::TempDir dir_;
  std::unique_ptr<tests::ServerProcess> server_;
  int port_ = 0;
};

TEST_F(ServedReports, ClientsThatLeaveWhileQueuedHarmNoOne) {
  // Sized before the threads start: each thread writes its own element, so no lock is needed as
  // long as the vector is not resized and is read only after the joins.
  std::vector<std::string> slow(4);
  std::vector<std::thread> slowClients;
  for (std::size_t i = 0; i < slow.size(); ++i)
    slowClients.emplace_back(
        [&, i] { slow[i] = Exchange(port_, Get("/reports/slow"), false, 240).bytes; });
  // Two slow reports render, two wait.
  ASSERT_TRUE(WaitForHealth("занято: 2, в очереди: 2")) << server_->Output();
  // Clients of the small report that give up while it waits behind the
  // slow ones: raw connections closed after 0.3 s, and the real client with
  // a time-out of one second and no retry.
  std::vector<std::thread> leaving;
  // A wait of zero makes Exchange send the request and close without reading a byte, so the server
  // finds these clients gone when it comes to their reports.
  for (int i = 0; i < 3; ++i)
    leaving.emplace_back([&] { Exchange(port_, Get("/reports/small"), false, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto& t : leaving) t.join();
  // One try of one second has to fail, because both workers are still on slow reports and two more
  // wait ahead. With retries, a later try could succeed once the queue has drained.
  FetchSettings impatient = Settings("small", 1);
  impatient.tries = 1;
  EXPECT_FALSE(FetchReport(impatient).ok);
  // The joins come before the answers are read; until then the threads may still be writing them.
  for (auto& t : slowClients) t.join();
  for (const std::string& answer : slow) {
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK") << answer.substr(0, 300) << server_->Output();
    EXPECT_NE(answer.find("\r\n\r\n%PDF"), std::string::npos);
  }
  ASSERT_TRUE(server_->Running()) << server_->Output();
  // A small report that succeeds now shows that the abandoned requests left no worker or queue
  // place occupied.
  const FetchResult after = FetchReport(Settings("small"));
  EXPECT_TRUE(after.ok) << after.errors.join("\n").toStdString();
  EXPECT_TRUE(TemporaryFolderEmpties());
}

// An empty `shows` is found in any answer, so such a case checks the status alone. `status` needs
// at least nine characters, since the test looks at index 9 for the first digit of the code:
// "HTTP/1.1 404" gives '4', while the bare "HTTP/1.1 " gives the terminating zero, which counts as
// a refusal.
struct HttpCase {
  const char* label;
  std::string request;
  bool halfClose;
  const char* status;   // the start of the status line
  std::string shows;    // in the answer
  bool ourText = true;  // refused with our reasons (not by the HTTP library's own parser)
};

// GoogleTest finds this function through the namespace of HttpCase and prints the label in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const HttpCase& c, std::ostream* os) { *os << c.label; }

class HttpEdgeCases : public ServedReports, public ::testing::WithParamInterface<HttpCase> {
 protected:
  // The workers start in the background (the server answers 503 until one
  // is up, which takes a while on a loaded machine); the cases are about a
  // server that is up.
  void SetUp() override {
    // The base has to go first: it starts the server and sets `port_`, which WaitForHealth uses.
    ServedReports::SetUp();
    ASSERT_TRUE(WaitForHealth("работает")) << server_->Output();
  }
};

TEST_P(HttpEdgeCases, AreAnsweredAtOnceWithAReason) {
  const HttpCase& c = GetParam();
  const RawAnswer a = Exchange(port_, c.request, c.halfClose);
  // No time-out means that the server also closed the connection within the 20 seconds, not just
  // that some bytes came.
  EXPECT_FALSE(a.timedOut) << "no answer in time";
  // Closing a socket that still holds unread input can make TCP send a reset, which may cost the
  // client the answer. The oversized heads are the cases that would show it.
  EXPECT_FALSE(a.reset) << a.bytes;
  EXPECT_EQ(StatusLine(a.bytes).rfind(c.status, 0), 0u) << a.bytes.substr(0, 400);
  EXPECT_NE(a.bytes.find(c.shows), std::string::npos) << a.bytes.substr(0, 400);
  // Successful answers carry the type of their content, and the HTTP library's own refusals need
  // not be plain text, so both are left out of this check.
  if (c.status[9] != '2' && c.ourText) {
    EXPECT_NE(a.bytes.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos)
        << a.bytes;
  }
  ASSERT_TRUE(server_->Running()) << server_->Output();
}

const std::string kNoReport = "Нет отчёта \"nope\"";

// Near pairs mark the limits. A header of 20,000 bytes is refused with the server's own text, one
// of 200,000 by the library, so only its status is checked. "%73mall" decodes to "small" and is
// served, while an escaped slash, escaped dots or an escaped zero byte gives 400. The labels
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Server, HttpEdgeCases,
    ::testing::Values(
        HttpCase{"HalfClosedRequest", Get("/reports/nope"), true, "HTTP/1.1 404", kNoReport},
        HttpCase{"HalfClosedReport", Get("/reports/small"), true, "HTTP/1.1 200", "%PDF"},
        // A bare LF ends a line (as HTTP/1.1 allows a recipient to read it):
        // the request is answered at once.
        HttpCase{"BareLineFeeds", "GET /reports/nope HTTP/1.1\nHost: 127.0.0.1\n\n", false,
                 "HTTP/1.1 404", kNoReport},
        HttpCase{"JunkAfterVersion", "GET /reports/nope HTTP/1.1 junk\r\nHost: 127.0.0.1\r\n\r\n",
                 false, "HTTP/1.1 400", "", false},
        HttpCase{"UnknownVersion", "GET /reports/nope HTTP/1.7\r\nHost: 127.0.0.1\r\n\r\n", false,
                 "HTTP/1.1 ", "", false},
        HttpCase{"NoHostIn11", "GET /reports/nope HTTP/1.1\r\n\r\n", false, "HTTP/1.1 400", "",
                 false},
        HttpCase{"Health", Get("/health"), false, "HTTP/1.1 200", "работает"},
        HttpCase{"AbsoluteForm", Get("http://127.0.0.1/reports/nope"), false, "HTTP/1.1 404",
                 kNoReport},
        HttpCase{"PostNamesAllowed",
                 "POST /reports/nope HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n",
                 false, "HTTP/1.1 405", "\r\nAllow: GET\r\n"},
        HttpCase{"DeleteNamesAllowed", "DELETE /reports/nope HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                 false, "HTTP/1.1 405", "\r\nAllow: GET\r\n"},
        HttpCase{"HeadOver16KiB",
                 "GET /reports/nope HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " +
                     std::string(20000, 'a') + "\r\n\r\n",
                 false, "HTTP/1.1 431", ""},
        HttpCase{"HeadBeyondTheLibrarysMemory",
                 "GET /reports/nope HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " +
                     std::string(200000, 'a') + "\r\n\r\n",
                 false, "HTTP/1.1 431", "", false},
        HttpCase{"TargetTooLong", Get("/reports/" + std::string(9000, 'a')), false, "HTTP/1.1 414",
                 ""},
        HttpCase{"EscapedNul", Get("/reports/small%00.pdf"), false, "HTTP/1.1 400", ""},
        HttpCase{"EscapedSlash", Get("/reports/..%2Fsecret"), false, "HTTP/1.1 400", ""},
        HttpCase{"EscapedDots", Get("/reports/%2e%2e"), false, "HTTP/1.1 400", ""},
        HttpCase{"DotSegments", Get("/reports/../reports/small"), false, "HTTP/1.1 400", ""},
        HttpCase{"EscapedName", Get("/reports/%73mall"), false, "HTTP/1.1 200", "%PDF"},
        HttpCase{"OtherPath", Get("/other"), false, "HTTP/1.1 404", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ServedReports, FormatsAreCompressedOnlyWhereItPays) {
  // `start` is compared only where `gzip` is false; a compressed body cannot show how the report
  // begins. The empty one for HTML is therefore never looked at.
  struct Case {
    const char* query;
    const char* type;
    const char* start;  // of the report as built
    bool gzip;
  };
  for (const Case& c :
       {Case{"", "application/pdf", "%PDF", false},
        Case{"?format=pdf", "application/pdf", "%PDF", false},
        Case{"?format=xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             "PK", false},
        Case{"?format=html", "text/html; charset=utf-8", "", true},
        Case{"?format=rtf", "application/rtf", "{\\rtf1", true}}) {
    // Each request offers gzip, so a missing Content-Encoding is the server's choice and not the
    // client's. PDF and XLSX are expected plain, HTML and RTF compressed.
    const std::string answer =
        Exchange(port_, "GET /reports/small" + std::string(c.query) +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n\r\n")
            .bytes;
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK") << c.query << answer.substr(0, 300);
    EXPECT_NE(answer.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos)
        << c.query;
    EXPECT_EQ(answer.find("\r\nContent-Encoding: gzip\r\n") != std::string::npos, c.gzip)
        << c.query;
    const std::string body = Body(answer);
    if (c.gzip) {
      // These two bytes open every gzip stream, so the body is shown to be compressed and not
      // merely labelled so.
      EXPECT_EQ(body.rfind("\x1f\x8b", 0), 0u) << c.query;
    } else {
      EXPECT_EQ(body.rfind(c.start, 0), 0u) << c.query;
    }
  }
}

TEST_F(ServedReports, ErrorsNameTheReportsFilesAndLineNeverAServerPath) {
  struct Case {
    const char* report;
    const char* shows;
  };
  for (const Case& c : {Case{"broken", "broken.pfd"}, Case{"torn", "torn.qpf"}}) {
    const std::string answer = Exchange(port_, Get(std::string("/reports/") + c.report)).bytes;
    EXPECT_EQ(StatusLine(answer).rfind("HTTP/1.1 422", 0), 0u) << answer;
    const std::string body = Body(answer);
    EXPECT_NE(body.find(c.shows), std::string::npos) << body;
    // Any slash would be part of a path, so the bare file name is the most that the text may show
    // of where the report lies.
    EXPECT_EQ(body.find('/'), std::string::npos) << body;
    EXPECT_EQ(body.find("Windows"), std::string::npos) << body;
  }
  const std::string torn = Body(Exchange(port_, Get("/reports/torn")).bytes);
  EXPECT_TRUE(std::regex_search(torn, std::regex("строка [0-9]+"))) << torn;
  EXPECT_TRUE(TemporaryFolderEmpties());
}

TEST_F(ServedReports, ClientTriesADeterministicFailureOnce) {
  const FetchResult r = FetchReport(Settings("broken"));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.errors.join("\n").contains("broken.pfd")) << r.errors.join("\n").toStdString();
  // The log line may be written after the client already has its answer, so the test waits for it
  // before counting.
  ASSERT_TRUE(WaitForLog("GET /reports/broken", 1));
  // A second try would start about 100 ms after the first, as Settings asks; 300 ms gives it time
  // to reach the log before the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Count(server_->Output(), "GET /reports/broken"), 1u) << server_->Output();
}

TEST_F(ServedReports, LogLinesCannotBeForged) {
  // Four ways to smuggle control characters into a log line: a raw escape character, a
  // percent-encoded line feed, a bare carriage return and a bare line feed. What matters is the
  // log, so the answers are dropped.
  for (const std::string& request :
       {std::string("GET /reports/a\x1b[2Jb HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
        std::string(
            "GET /reports/x%0A2027-01-01T00:00:00%20forged HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
        std::string("GET /reports/x\rforged HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
        std::string("GET /reports/x\nforged HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")})
    Exchange(port_, request);
  // Exchange returns only when a request is over, so this harmless one is sent last and its log
  // line serves as the mark to wait for.
  Exchange(port_, Get("/reports/nope"));
  ASSERT_TRUE(WaitForLog("nope", 1)) << server_->Output();
  const std::string log = server_->Output();
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_EQ(log.find('\r'), std::string::npos) << log;
  // The escape byte has to appear as the four visible characters \x1B, and the percent sequence
  // below exactly as it was sent. Decoded, its %0A would begin a new log line with a made-up time.
  EXPECT_NE(log.find("GET /reports/a\\x1B[2Jb -> 400"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /reports/x%0A2027-01-01T00:00:00%20forged -> 400"), std::string::npos)
      << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("forged", 0), 0u) << line;
    EXPECT_NE(line.rfind("2027-01-01T00:00:00 forged", 0), 0u) << line;
  }
}

// The server's render workers: its child processes.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  // Each numeric folder in /proc is a process, and its stat file reads "pid (name) state parent
  // ...". From "812 (quillon-server) S 800" the part after ") " yields state S and parent 800.
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The name may itself hold spaces and parentheses, so the last ')' is the one that ends it. A
    // process that ended since the listing gives an empty line and is skipped.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    // State Z is a process that has ended but is not yet reaped; counting it would make a killed
    // or retired worker look alive.
    if (ppid == parent && state != 'Z') children.push_back(std::stoi(name));
  }
  return children;
}

// One worker, no queue, three seconds a report, two reports a worker.
class OneWorker : public ServedReports {
 protected:
  std::vector<std::string> ServerOptions() override {
    // With no queue, a request that meets the busy worker is refused instead of waiting. The hang
    // report keeps that worker busy for about three seconds, the window in which the 503 and kill
    // tests have to act.
    return {"--workers", "1", "--queue", "0", "--render-timeout", "3", "--reports-per-worker", "2"};
  }
};

TEST_F(OneWorker, AReportPastTheTimeLimitIsAnswered504AndItsWorkerReplaced) {
  const std::string answer = Exchange(port_, Get("/reports/hang"), false, 60).bytes;
  EXPECT_EQ(StatusLine(answer).rfind("HTTP/1.1 504", 0), 0u) << answer;
  EXPECT_NE(Body(answer).find("Отчёт \"hang\" не построен за 3 с"), std::string::npos) << answer;
  EXPECT_TRUE(TemporaryFolderEmpties());
  // There is only one worker, so a 200 here proves that the endless script no longer holds it.
  EXPECT_EQ(StatusLine(Exchange(port_, Get("/reports/small")).bytes), "HTTP/1.1 200 OK")
      << server_->Output();
}

TEST_F(OneWorker, AFullQueueIsAnswered503WithRetryAfter) {
  std::string hung;
  std::thread waiting([&] { hung = Exchange(port_, Get("/reports/hang"), false, 60).bytes; });
  // The second request may go out only when the hang report has reached the worker; sent earlier,
  // it could take the worker itself and be answered 200.
  ASSERT_TRUE(WaitForHealth("занято: 1, в очереди: 0")) << server_->Output();
  const std::string busy = Exchange(port_, Get("/reports/small")).bytes;
  waiting.join();
  EXPECT_EQ(StatusLine(busy).rfind("HTTP/1.1 503", 0), 0u) << busy;
  EXPECT_NE(busy.find("\r\nRetry-After: 1\r\n"), std::string::npos) << busy;
  EXPECT_NE(Body(busy).find("занят"), std::string::npos) << busy;
  EXPECT_EQ(StatusLine(hung).rfind("HTTP/1.1 504", 0), 0u) << hung;
}

TEST_F(OneWorker, AKilledWorkerIsReplacedAndItsRequestAnswered500WithTheReason) {
  std::string killed;
  std::thread waiting([&] { killed = Exchange(port_, Get("/reports/hang"), false, 60).bytes; });
  ASSERT_TRUE(WaitForHealth("занято: 1")) << server_->Output();
  // The kill has to land before the three-second limit, or the answer would be 504 instead of 500.
  // SIGKILL is signal 9, the number expected in the text.
  for (pid_t worker : ChildrenOf(server_->pid())) ::kill(worker, SIGKILL);
  waiting.join();
  EXPECT_EQ(StatusLine(killed).rfind("HTTP/1.1 500", 0), 0u) << killed;
  EXPECT_NE(Body(killed).find("\"hang\" прерван: сигнал 9"), std::string::npos) << killed;
  EXPECT_TRUE(TemporaryFolderEmpties());
  EXPECT_EQ(StatusLine(Exchange(port_, Get("/reports/small")).bytes), "HTTP/1.1 200 OK")
      << server_->Output();
}

TEST_F(OneWorker, WorkersAreWarmAndRetireAfterTheirReports) {
  // One entry after each report. If worker A builds reports 1 and 2 and worker B reports 3 and 4,
  // the entries are A, B, B, C, because after every second report the replacement is already the
  // one seen.
  std::vector<std::vector<pid_t>> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(StatusLine(Exchange(port_, Get("/reports/small")).bytes), "HTTP/1.1 200 OK")
        << server_->Output();
    std::vector<pid_t> workers;
    // During a replacement there may be no child or two, so the list is read until it holds
    // exactly one, for at most 600 rounds of 50 ms. The pause comes first and gives the server
    // time to begin the change.
    for (int wait = 0; wait < 600 && workers.size() != 1; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      workers = ChildrenOf(server_->pid());
    }
    ASSERT_EQ(workers.size(), 1u);
    seen.push_back(workers);
  }
  // Reports 1 and 2 in one worker, 3 and 4 in the next: after each pair the
  // worker is replaced.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[1], seen[2]);
  EXPECT_NE(seen[2], seen[3]);
}

TEST(ServerProgram, AnswersVersionBeforeAnythingElse) {
  const fs::path bin = fs::path(::testing::internal::GetArgvs()[0]).parent_path();
  tests::TempDir dir;
  const std::string command = (bin / "quillon-server").string() + " --version > " + dir.File("out");
  EXPECT_EQ(std::system(command.c_str()), 0);
  // The whole output has to match: one line with a digit after the name and nothing before or
  // after it.
  EXPECT_TRUE(std::regex_match(tests::ReadFile(dir.File("out")),
                               std::regex("quillon-server [0-9][^\n]*\n")))
      << tests::ReadFile(dir.File("out"));
}

}  // namespace
}  // namespace quillon
