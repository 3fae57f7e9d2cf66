// Test helper run in a pseudo-terminal: the terminal side of the console
// terminal driven by commands typed into it, one per line.
//
//   console_tty_probe writer [866]   cell model + screen writer; commands:
//       put X Y ATTR HEX       text (code page 866 bytes in hex) at X, Y, one row
//       paint X1 Y1 X2 Y2 ATTR CH
//       clear ATTR
//       roll X1 Y1 X2 Y2 ATTR COUNT up|down
//       cursor X Y | show SIZE | hide
//       model C R              the model's size (the terminal's stays)
//       title HEX              UTF-8 title in hex
//       end                    EndScrOut, then OSC 1 "ack:N:BYTES" (N counts
//                              the ends, BYTES what this one wrote)
//       quit | exit | abort | crash
//     A resize redraws the screen at the new size and acks "resize:C:R:",
//     a continue after a stop redraws it and acks "continued:".
//   console_tty_probe decoder         prints each decoded event as
//       "<key VK FLAGS CH>" or "<mouse KIND BUTTONS COL ROW FLAGS>"
// SIGINT, SIGTERM and SIGHUP end either mode normally.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>

#include "terminal/console/tty_input_decoder.h"
#include "terminal/console/tty_mode.h"
#include "terminal/console/tty_screen_writer.h"
#include "terminal/console/tty_write.h"
#include "terminal/screen/screen_model.h"

namespace console = terminal::console;
namespace screen = terminal::screen;

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Waits for input or a signal; false when the program is to end.
bool Wait(console::TtyMode& mode, int timeout_ms, bool& input) {
  pollfd p[2] = {{0, POLLIN, 0}, {mode.signal_fd(), POLLIN, 0}};
  input = false;
  if (::poll(p, 2, timeout_ms) < 0) return true;
  if (p[0].revents & (POLLHUP | POLLERR)) return false;
  input = p[0].revents & POLLIN;
  return true;
}

int RunWriter(bool cp866) {
  int cols = 80, rows = 25;
  console::TtyMode::window_size(1, cols, rows);
  console::TtyScreenWriter writer([](std::string_view b) { console::write_all(1, b); },
                                  cp866 ? console::TtyEncoding::Cp866 : console::TtyEncoding::Utf8);
  console::TtyMode mode(0, 1, console::TtyScreenWriter::enter_sequence(),
                        console::TtyScreenWriter::leave_sequence());
  screen::ScreenModel model(cols, rows, screen::ScreenFlavour::Console);
  model.set_renderer(&writer);
  writer.set_terminal_size(cols, rows);
  int ends = 0;
  auto end = [&](const std::string& what) {
    const auto before = writer.bytes_written();
    model.EndScrOut();
    console::write_all(1,
                       "\x1b]1;" + what + std::to_string(writer.bytes_written() - before) + "\x07");
  };
  std::string line;
  for (;;) {
    bool input;
    if (!Wait(mode, -1, input)) return 0;
    for (console::TtySignal s; (s = mode.take_signal()) != console::TtySignal::None;) {
      if (s == console::TtySignal::Terminate) return 0;
      if (s == console::TtySignal::Continue) {
        writer.forget();
        model.invalidate_rect(0, 0, cols - 1, rows - 1);
        end("continued:");
      } else if (console::TtyMode::window_size(1, cols, rows)) {
        writer.set_terminal_size(cols, rows);
        model.resize(cols, rows);
        end("resize:" + std::to_string(cols) + ":" + std::to_string(rows) + ":");
      }
    }
    if (!input) continue;
    char buf[4096];
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) return 0;
    line.append(buf, std::size_t(n));
    for (std::size_t eol; (eol = line.find_first_of("\r\n")) != std::string::npos;) {
      std::istringstream in(line.substr(0, eol));
      line.erase(0, eol + 1);
      std::string cmd;
      in >> cmd;
      int x1, y1, x2, y2, attr, count;
      std::string text;
      if (cmd == "put" && in >> x1 >> y1 >> attr >> text) {
        const std::string bytes = FromHex(text);
        model.put_string(x1, y1, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         int(bytes.size()), std::uint16_t(attr));
        model.add_dirty_rect(x1, y1, x1 + int(bytes.size()) - 1, y1, false);
      } else if (cmd == "paint" && in >> x1 >> y1 >> x2 >> y2 >> attr >> count) {
        model.paint_sim_screen(x1, y1, x2, y2, std::uint16_t(attr), std::uint16_t(count));
      } else if (cmd == "clear" && in >> attr) {
        model.clear_screen(rows - 1, std::uint16_t(attr));
      } else if (cmd == "roll" && in >> x1 >> y1 >> x2 >> y2 >> attr >> count >> text) {
        model.roll_updown_screen(x1, y1, x2, y2, std::uint16_t(attr), count, text == "down");
      } else if (cmd == "model" && in >> x1 >> y1) {
        model.resize(x1, y1);
      } else if (cmd == "cursor" && in >> x1 >> y1) {
        model.goto_xy_cur(x1, y1);
      } else if (cmd == "show" && in >> count) {
        model.show_cursor(count);
      } else if (cmd == "hide") {
        model.hide_cursor();
      } else if (cmd == "title" && in >> text) {
        writer.set_title(FromHex(text));
      } else if (cmd == "end") {
        end("ack:" + std::to_string(++ends) + ":");
      } else if (cmd == "quit") {
        return 0;
      } else if (cmd == "exit") {
        std::exit(3);
      } else if (cmd == "abort") {
        std::abort();
      } else if (cmd == "crash") {
        std::raise(SIGSEGV);
      }
    }
  }
}

std::string Describe(const console::TtyEvent& e) {
  std::ostringstream s;
  if (const auto* k = std::get_if<console::TtyKey>(&e))
    s << "<key " << k->vk << ' ' << k->flags << ' ' << unsigned(k->ch) << '>';
  else if (const auto* m = std::get_if<console::TtyMouse>(&e))
    s << "<mouse " << int(m->kind) << ' ' << m->buttons << ' ' << m->col << ' ' << m->row << ' '
      << m->flags << '>';
  return s.str();
}

int RunDecoder() {
  console::TtyMode mode(0, 1, console::TtyInputDecoder::start_sequence(),
                        console::TtyInputDecoder::stop_sequence());
  console::TtyInputDecoder decoder;
  for (;;) {
    bool input;
    if (!Wait(mode, decoder.waiting() ? 100 : -1, input)) return 0;
    if (mode.take_signal() == console::TtySignal::Terminate) return 0;
    std::string out;
    if (input) {
      char buf[4096];
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) return 0;
      for (const auto& e : decoder.feed(std::string_view(buf, std::size_t(n)), NowMs()))
        out += Describe(e);
    } else if (decoder.waiting()) {
      for (const auto& e : decoder.flush()) out += Describe(e);
    }
    out += decoder.take_reply();
    console::write_all(1, out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "writer") return RunWriter(argc > 2 && std::string(argv[2]) == "866");
  if (mode == "decoder") return RunDecoder();
  return 2;
}
