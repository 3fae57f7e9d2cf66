// The host side of bench/drain-peers.sh: a TCP server on 127.0.0.1 that
// times how fast a terminal takes a stream and how soon a key pressed in it
// reaches the host.
//
//   drain_host --make text|dense16|dense254 MB FILE
//   drain_host --port-file F [--stream FILE] [--size] [--keys N] [--end-file E]
//
// --make writes a stream of MB megabytes: "text" is numbered 80-column lines
// ending in CR LF; "dense16" and "dense254" paint forms as a host
// application does: extended mode on, then cursor moves and attribute
// changes (16 or 254 different attributes) between runs of 1 to 12
// characters.
//
// Prints the port it listens on into F, takes one connection, then:
//   --stream FILE  sends the file and NUL '8' (which the terminal answers
//                  with "998" ESC only once it has taken every byte before
//                  it) and prints "drain SECONDS BYTES", timed from the
//                  first byte sent to the reply;
//   --size         asks the screen size (extended mode on, command 61,
//                  extended mode off) and prints "size COLS ROWS";
//   --keys N       gives the terminal's window the X input focus (the
//                  window whose name starts with "Morvex"), presses the
//                  key "a" N times through the XTest extension and prints
//                  "keys MEDIAN_MS P99_MS N", each the time from the press
//                  to the byte at the host.
// Then it waits until the file E exists (when given) and ends the session
// with NUL '9' '1'.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_port_file.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "drain_host: %s\n", what.c_str());
  std::exit(1);
}

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// Reads until `marker` has arrived; returns what came before it.
std::string ReadUntil(int fd, const std::string& marker, std::chrono::seconds limit) {
  std::string got;
  const auto end = Clock::now() + limit;
  char buf[4096];
  while (got.find(marker) == std::string::npos) {
    const int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) Die("no \"" + marker + "\" from the terminal in time");
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) Die("the terminal closed the connection");
    got.append(buf, std::size_t(n));
  }
  return got.substr(0, got.find(marker));
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Drain(int fd, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  std::vector<char> chunk(1 << 20);
  std::size_t total = 0;
  const auto start = Clock::now();
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    const std::size_t n = std::size_t(in.gcount());
    if (n > 0 && !SendAll(fd, chunk.data(), n)) Die("the terminal closed the connection");
    total += n;
  }
  const char query[] = {'\0', '8'};
  if (!SendAll(fd, query, sizeof query)) Die("the terminal closed the connection");
  ReadUntil(fd, "998\x1b", std::chrono::seconds(600));
  std::printf("drain %.4f %zu\n", Seconds(Clock::now() - start), total);
  std::fflush(stdout);
}

void AskSize(int fd) {
  const char ask[] = {'\0', 1, '\0', 61};
  if (!SendAll(fd, ask, sizeof ask)) Die("the terminal closed the connection");
  std::string reply = ReadUntil(fd, "\x1b", std::chrono::seconds(30));
  reply.erase(0, reply.find_first_of("0123456789"));
  const char plain[] = {'\0', 34};
  SendAll(fd, plain, sizeof plain);
  int cols = 0, rows = 0;
  if (std::sscanf(reply.c_str(), "%d,%d", &cols, &rows) != 2) Die("no screen size in " + reply);
  std::printf("size %d %d\n", cols, rows);
  std::fflush(stdout);
}

Window FindNamed(Display* d, Window w, const char* prefix) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindNamed(d, children[i], prefix);
  if (children) XFree(children);
  return found;
}

void Keys(int fd, int count) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) Die("cannot open the X display");
  int event, error, major, minor;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) Die("no XTest extension");
  const Window w = FindNamed(d, DefaultRootWindow(d), "Morvex");
  if (!w) Die("no window named Morvex");
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const KeyCode key = XKeysymToKeycode(d, XK_a);
  std::vector<double> ms;
  char byte;
  for (int i = 0; i < count + 10; ++i) {
    const auto start = Clock::now();
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    XFlush(d);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0 || ::recv(fd, &byte, 1, 0) != 1)
      Die("a key did not reach the host");
    if (i >= 10) ms.push_back(Seconds(Clock::now() - start) * 1000);  // the first ten warm up
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  XCloseDisplay(d);
  std::sort(ms.begin(), ms.end());
  std::printf("keys %.3f %.3f %d\n", ms[ms.size() / 2], ms[ms.size() * 99 / 100], count);
  std::fflush(stdout);
}

void Make(const std::string& kind, long mb, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) Die("cannot write " + path);
  const std::size_t size = std::size_t(mb) << 20;
  std::string s;
  s.reserve(size + 64);
  if (kind == "text") {
    const std::string words =
        "The quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmnopqrstu";
    char number[16];
    for (long i = 0; s.size() < size; ++i) {
      std::snprintf(number, sizeof number, "%06ld ", i % 1000000);
      s += number;
      s.append(words, 0, 71);
      s += "\r\n";
    }
  } else if (kind == "dense16" || kind == "dense254") {
    const int attrs = kind == "dense16" ? 16 : 254;
    s.append("\0\x01", 2);
    std::uint32_t r = 12345;
    auto next = [&r] { return r = r * 1103515245u + 12345u, r >> 8; };
    while (s.size() < size) {
      const unsigned k = next();
      s += '\0';
      s += char(7);
      s += char(1 + k % 200);
      s += char(1 + (k >> 8) % 60);
      s += '\0';
      s += char(4);
      // Attribute bytes 1..254: NUL and the Telnet escape 255 stay out.
      s += char(attrs == 16 ? 1 + (next() % 16) * 16 : 1 + next() % 254);
      const int run = 1 + int(next() % 12);
      for (int i = 0; i < run; ++i) s += char('A' + next() % 58);
    }
  } else {
    Die("unknown stream " + kind);
  }
  out.write(s.data(), std::streamsize(s.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string port_file, stream, end_file;
  bool size = false;
  int keys = 0;
  if (argc == 5 && std::string(argv[1]) == "--make") {
    Make(argv[2], std::atol(argv[3]), argv[4]);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] {
      if (i + 1 >= argc) Die("missing value after " + a);
      return std::string(argv[++i]);
    };
    if (a == "--port-file")
      port_file = value();
    else if (a == "--stream")
      stream = value();
    else if (a == "--end-file")
      end_file = value();
    else if (a == "--size")
      size = true;
    else if (a == "--keys")
      keys = std::max(1, std::atoi(value().c_str()));
    else
      Die("unknown argument " + a);
  }
  if (port_file.empty())
    Die("usage: drain_host --port-file F [--stream FILE] [--size] [--keys N] [--end-file E]");

  const int server = bench::ListenOnLoopback(port_file);
  if (server < 0) Die("cannot listen on 127.0.0.1");
  const int fd = ::accept(server, nullptr, nullptr);
  if (fd < 0) Die("no connection");
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  if (!stream.empty()) Drain(fd, stream);
  if (size) AskSize(fd);
  if (keys > 0) Keys(fd, keys);
  if (!end_file.empty())
    while (::access(end_file.c_str(), F_OK) != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const char end[] = {'\0', '9', '1'};
  SendAll(fd, end, sizeof end);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::close(fd);
  ::close(server);
  return 0;
}
