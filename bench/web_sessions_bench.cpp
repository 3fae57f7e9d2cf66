// One browser terminal gateway (morvex-web), N page sessions, each session's
// host sending the same stream: the gateway's memory per session and its CPU
// time per megabyte of host stream.
//
//   web_sessions_bench --gateway PATH --sessions N --stream FILE
//
// The program is the hosts and the pages at once. It listens on 127.0.0.1
// (port chosen by the system), writes a Morva.ini naming that port, starts
// the gateway on 127.0.0.1 port 0 with --sessions N and --per-address N, and
// opens N WebSockets to it as pages do (each screen frame acknowledged as
// drawn at once). Once every session has its host connection and its first
// screen, every host sends FILE followed by NUL '8' and waits for the
// terminal's "998" ESC, which comes only after every byte before it was
// taken; then the pages' frames are let run dry (no frame for 0.5 s).
//
// Prints one line of "name value" pairs: the gateway's resident memory idle
// (no session), with N idle sessions and at most during the stream (VmRSS
// from /proc, sampled every 20 ms), per session (minus the idle gateway),
// the gateway's CPU seconds (user + system, /proc/PID/stat) during the
// stream, the megabytes of host stream in all, CPU seconds per megabyte, and
// the wall time from the start of the streams to the last reply.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/web/page_message.h"
#include "terminal/web/screen_frame.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "web_sessions_bench: %s\n", what.c_str());
  std::exit(1);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- the hosts -------------------------------------------------------------

// Every accepted connection waits for the start, sends the stream and the
// query, and counts the reply.
class Hosts {
 public:
  explicit Hosts(std::string stream) : stream_(std::move(stream)) {
    server_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(server_, 1024) != 0)
      Die("cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(server_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~Hosts() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    ::shutdown(server_, SHUT_RDWR);
    ::close(server_);
    acceptor_.join();
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& t : threads_) t.join();
    for (int fd : fds_) ::close(fd);
  }

  int port() const { return port_; }
  int connected() const { return connected_; }
  int replied() const { return replied_; }
  int failed() const { return failed_; }
  void Start() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started_ = true;
    }
    changed_.notify_all();
  }

 private:
  void Accept() {
    for (;;) {
      const int fd = ::accept(server_, nullptr, nullptr);
      if (fd < 0) return;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> lock(mutex_);
      if (ending_) {
        ::close(fd);
        return;
      }
      fds_.push_back(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
      ++connected_;
    }
  }

  void Serve(int fd) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return started_ || ending_; });
      if (ending_) return;
    }
    const std::string query{'\0', '8'};
    if (!SendAll(fd, stream_) || !SendAll(fd, query)) return Failed();
    std::string got;
    char buf[4096];
    while (got.find("998\x1b") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return Failed();
      got.append(buf, std::size_t(n));
    }
    ++replied_;
  }

  static bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }
  void Failed() { ++failed_; }

  const std::string stream_;
  int server_ = -1, port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, ending_ = false;
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
  std::atomic<int> connected_{0}, replied_{0}, failed_{0};
};

// --- the pages -------------------------------------------------------------

// A page that takes every screen frame and acknowledges it as drawn.
class Page : public std::enable_shared_from_this<Page> {
 public:
  Page(boost::asio::io_context& ioc, std::atomic<int>& screens, std::atomic<long>& last_frame)
      : ws_(ioc), screens_(screens), lastFrame_(last_frame) {}

  void Open(int port) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                       static_cast<unsigned short>(port)));
    const std::string host = "127.0.0.1:" + std::to_string(port);
    ws_.set_option(websocket::stream_base::decorator([host](websocket::request_type& req) {
      req.set(beast::http::field::origin, "http://" + host);
    }));
    ws_.handshake(host, "/ws");
    Read();
  }
  void Close() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }
  bool broken() const { return broken_; }

 private:
  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->OnRead(ec);
    });
  }
  void OnRead(beast::error_code ec) {
    if (ec) {
      broken_ = true;
      return;
    }
    const auto data = buffer_.cdata();
    const auto* bytes = static_cast<const unsigned char*>(data.data());
    if (ws_.got_binary() && data.size() >= 5 && bytes[0] == terminal::web::kFrameScreen) {
      if (!seen_) {
        seen_ = true;
        ++screens_;
      }
      lastFrame_ = long(Clock::now().time_since_epoch().count());
      ack_.assign(1, char(terminal::web::kMsgDrawn));
      ack_.append(reinterpret_cast<const char*>(bytes + 1), 4);
      buffer_.consume(buffer_.size());
      ws_.binary(true);
      // The gateway sends the next frame only after this one's
      // acknowledgement, so no two writes overlap.
      ws_.async_write(boost::asio::buffer(ack_),
                      [self = shared_from_this()](beast::error_code e, std::size_t) {
                        if (e)
                          self->broken_ = true;
                        else
                          self->Read();
                      });
      return;
    }
    buffer_.consume(buffer_.size());
    Read();
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::string ack_;
  std::atomic<int>& screens_;
  std::atomic<long>& lastFrame_;
  bool seen_ = false, broken_ = false;
};

// --- the gateway's process -------------------------------------------------

struct Usage {
  long rssKb = 0;
  double cpuSeconds = 0;
};

Usage UsageOf(pid_t pid) {
  Usage u;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) u.rssKb = std::atol(line.c_str() + 6);
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // After the name in parentheses: field 3 onwards; utime and stime are
  // fields 14 and 15.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  u.cpuSeconds = double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
  return u;
}

// Starts the gateway and reads its port from its first line on standard
// error ("morvex-web: http://127.0.0.1:PORT/").
pid_t StartGateway(const std::vector<std::string>& args, int& port) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) Die("no pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipefd[1], 2);
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
  }
  ::close(pipefd[1]);
  std::string seen;
  char c;
  while (seen.find("/\n") == std::string::npos && ::read(pipefd[0], &c, 1) == 1) seen += c;
  const std::size_t colon = seen.rfind(':');
  if (seen.find("http://") == std::string::npos || colon == std::string::npos)
    Die("the gateway did not start: " + seen);
  port = std::atoi(seen.c_str() + colon + 1);
  // The rest of its standard error goes nowhere, without blocking it.
  std::thread([fd = pipefd[0]] {
    char buf[4096];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
  }).detach();
  return pid;
}

template <typename Pred>
void WaitUntil(const char* what, Pred pred, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) Die(std::string("timed out waiting for ") + what);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string gateway, streamPath;
  int sessions = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--gateway")
      gateway = argv[i + 1];
    else if (a == "--sessions")
      sessions = std::atoi(argv[i + 1]);
    else if (a == "--stream")
      streamPath = argv[i + 1];
    else
      Die("unknown argument " + a);
  }
  if (gateway.empty() || streamPath.empty() || sessions < 1)
    Die("usage: web_sessions_bench --gateway PATH --sessions N --stream FILE");
  std::ifstream in(streamPath, std::ios::binary);
  if (!in) Die("cannot read " + streamPath);
  const std::string stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/halden-web-sessions.XXXXXX";
  if (!::mkdtemp(folder.data())) Die("no work folder");

  Hosts hosts(stream);
  const std::string ini = folder + "/Morva.ini";
  std::ofstream(ini) << "[main]\nSERVER=127.0.0.1\nPORT=" << hosts.port()
                     << "\nSERVER_TYPE=1\nNO_DALAY=1\n";
  const std::string limit = std::to_string(sessions);
  int port = 0;
  const pid_t pid = StartGateway({gateway, "--listen", "127.0.0.1:0", "--ini", ini, "--sessions",
                                  limit, "--per-address", limit, "--state", folder + "/state"},
                                 port);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Usage idle = UsageOf(pid);

  boost::asio::io_context ioc;
  auto work = boost::asio::make_work_guard(ioc);
  std::thread pagesThread([&ioc] { ioc.run(); });
  std::atomic<int> screens{0};
  std::atomic<long> lastFrame{0};
  std::vector<std::shared_ptr<Page>> pages;
  for (int i = 0; i < sessions; ++i) {
    auto page = std::make_shared<Page>(ioc, screens, lastFrame);
    // The handshake runs on this thread while the io_context's thread
    // reads the pages opened before; a page's reads start after its own.
    page->Open(port);
    pages.push_back(page);
  }
  WaitUntil(
      "every session's host connection and screen",
      [&] { return hosts.connected() == sessions && screens == sessions; },
      std::chrono::seconds(120));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Usage ready = UsageOf(pid);

  const auto start = Clock::now();
  hosts.Start();
  long peakKb = ready.rssKb;
  while (hosts.replied() + hosts.failed() < sessions) {
    if (Clock::now() - start > std::chrono::seconds(900)) Die("the streams did not end in time");
    peakKb = std::max(peakKb, UsageOf(pid).rssKb);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double wall = Seconds(Clock::now() - start);
  if (hosts.failed() > 0) Die(std::to_string(hosts.failed()) + " host connections broke");
  // The pages' last frames.
  for (;;) {
    const Clock::duration since =
        Clock::now().time_since_epoch() - Clock::duration(lastFrame.load());
    if (since > std::chrono::milliseconds(500)) break;
    peakKb = std::max(peakKb, UsageOf(pid).rssKb);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const Usage after = UsageOf(pid);
  int broken = 0;
  for (const auto& p : pages) broken += p->broken() ? 1 : 0;

  const double mb = double(stream.size()) * sessions / (1 << 20);
  const double cpu = after.cpuSeconds - ready.cpuSeconds;
  std::printf(
      "sessions %d idle_rss_kb %ld sessions_rss_kb %ld peak_rss_kb %ld "
      "kb_per_session %.1f peak_kb_per_session %.1f cpu_s %.2f mb %.1f cpu_s_per_mb %.4f "
      "wall_s %.2f broken_pages %d\n",
      sessions, idle.rssKb, ready.rssKb, peakKb, double(ready.rssKb - idle.rssKb) / sessions,
      double(peakKb - idle.rssKb) / sessions, cpu, mb, cpu / mb, wall, broken);
  std::fflush(stdout);

  for (const auto& p : pages) boost::asio::post(ioc, [p] { p->Close(); });
  work.reset();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ioc.stop();
  pagesThread.join();
  pages.clear();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
