// The probe of bench/typing-latency.sh: how soon a key pressed in a
// terminal's window shows as the echoed character's pixels.
//
//   typing_probe --window PREFIX --keys N [--echo-port-file F] [--warm-up W]
//                [--samples FILE]
//
// Finds the first window whose name starts with PREFIX (waiting up to 30 s),
// gives it the X input focus and presses W + N letter keys through the XTest
// extension, 15 ms apart (a fast typist). Each key is timed from the press
// to the first damage (the X Damage extension) of the terminal's window or
// any window inside it, that is to the moment the X server holds the echoed
// character's pixels. Prints "latency MEDIAN_MS P99_MS N" for the last N,
// and appends each of their times (ms) as a line to FILE when given.
//
// With --echo-port-file the probe is the host as well: it listens on
// 127.0.0.1, writes its port into F and sends every printable byte the
// terminal sends back at once (TCP_NODELAY), as a host echoes what is typed.
// Without it the terminal's own program echoes (`stty raw -echo; cat`).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_port_file.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "typing_probe: %s\n", what.c_str());
  std::exit(1);
}

// Accepts one connection and echoes the printable bytes it sends.
void Echo(int server) {
  const int fd = ::accept(server, nullptr, nullptr);
  if (fd < 0) return;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    std::string out;
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] >= 'a' && buf[i] <= 'z') out += buf[i];
    if (!out.empty() && ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) <= 0) break;
  }
  ::close(fd);
}

int ListenOnLoopback(const std::string& port_file) {
  const int server = bench::ListenOnLoopback(port_file);
  if (server < 0) Die("cannot listen on 127.0.0.1");
  return server;
}

// The window's WM_NAME as its bytes, whatever its type (STRING or
// UTF8_STRING, which XFetchName does not read).
std::string NameOf(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long items, left;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items,
                         &left, &data) == Success &&
      data) {
    if (format == 8) name.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  return name;
}

Window FindNamed(Display* d, Window w, const char* prefix) {
  if (NameOf(d, w).rfind(prefix, 0) == 0) return w;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindNamed(d, children[i], prefix);
  if (children) XFree(children);
  return found;
}

// Damage objects on `w` and every window inside it: terminals draw into a
// window of their own inside the top-level one.
void TrackDamage(Display* d, Window w, std::vector<Damage>& out) {
  XWindowAttributes a;
  // An input-only window has no pixels to damage.
  if (XGetWindowAttributes(d, w, &a) && a.c_class == InputOutput)
    out.push_back(XDamageCreate(d, w, XDamageReportNonEmpty));
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) TrackDamage(d, children[i], out);
  if (children) XFree(children);
}

// Empties every damage object and the event queue: what was drawn so far
// is seen.
void Settle(Display* d, const std::vector<Damage>& damage) {
  for (Damage g : damage) XDamageSubtract(d, g, None, None);
  XSync(d, False);
  XEvent e;
  while (XPending(d)) XNextEvent(d, &e);
}

// Waits for a damage event; false after five seconds.
bool WaitForDamage(Display* d, int damage_event) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == damage_event + XDamageNotify) return true;
    }
    const int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    ::poll(&p, 1, left);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix, port_file, samples;
  int keys = 50, warm_up = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] {
      if (i + 1 >= argc) Die("missing value after " + a);
      return std::string(argv[++i]);
    };
    if (a == "--window")
      prefix = value();
    else if (a == "--keys")
      keys = std::max(1, std::atoi(value().c_str()));
    else if (a == "--warm-up")
      warm_up = std::max(0, std::atoi(value().c_str()));
    else if (a == "--echo-port-file")
      port_file = value();
    else if (a == "--samples")
      samples = value();
    else
      Die("unknown argument " + a);
  }
  if (prefix.empty())
    Die("usage: typing_probe --window PREFIX --keys N [--echo-port-file F] [--warm-up W]");
  std::thread echo;
  if (!port_file.empty()) echo = std::thread(Echo, ListenOnLoopback(port_file));

  Display* d = XOpenDisplay(nullptr);
  if (!d) Die("cannot open the X display");
  int event, error, major, minor;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) Die("no XTest extension");
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) Die("no Damage extension");
  // A window found while the program starts may go again (an error then,
  // which is not fatal here): the search goes on until one is shown, the
  // only kind that takes the input focus.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Window w = 0;
  XWindowAttributes a{};
  for (int i = 0; i < 1500; ++i) {
    w = FindNamed(d, DefaultRootWindow(d), prefix.c_str());
    if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) break;
    w = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!w) Die("no window named " + prefix + "... is shown");
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<Damage> damage;
  TrackDamage(d, w, damage);

  std::vector<double> ms;
  for (int i = 0; i < warm_up + keys; ++i) {
    const KeyCode key = XKeysymToKeycode(d, XK_a + i % 26);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    Settle(d, damage);
    const auto start = Clock::now();
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    XFlush(d);
    if (!WaitForDamage(d, damage_event)) Die("key " + std::to_string(i) + " drew nothing in 5 s");
    if (i >= warm_up)
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  if (!samples.empty()) {
    std::ofstream out(samples, std::ios::app);
    for (double v : ms) out << v << "\n";
  }
  std::sort(ms.begin(), ms.end());
  std::printf("latency %.3f %.3f %d\n", ms[ms.size() / 2],
              ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], keys);
  std::fflush(stdout);
  XCloseDisplay(d);
  if (echo.joinable()) echo.detach();
  return 0;
}
