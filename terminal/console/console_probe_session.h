// Test fixture: the console probe program (console_tty_probe) in a
// pseudo-terminal read by a terminal emulator.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/pty/pty_terminal.h"

namespace terminal::console {

class ProbeSession {
 public:
  // Returns once the probe has put its terminal into raw mode (its first
  // output follows that), so that nothing typed is echoed or taken as a
  // signal key. A kitty terminal answers the keyboard protocol query.
  enum class Terminal { Plain, Kitty };
  explicit ProbeSession(const std::vector<std::string>& args, Terminal kind = Terminal::Plain)
      : term_(Argv(args), 80, 25) {
    term_.AnswerKeyboardQuery(kind == Terminal::Kitty);
    term_.PumpUntil([&] { return !term_.Output().empty(); });
  }

  tests::PtyTerminal& term() { return term_; }

  // One command line typed into the probe.
  void Command(const std::string& line) { term_.Send(line + "\n"); }
  // EndScrOut in the probe, once everything before it has been drawn: the
  // bytes it wrote, or -1 when no answer came.
  long End() {
    Command("end");
    return WaitAck("ack:" + std::to_string(++ends_) + ":");
  }
  // Waits for the probe's answer that starts with `prefix`: the byte count
  // after it.
  long WaitAck(const std::string& prefix) {
    if (!term_.PumpUntil([&] { return term_.IconName().rfind(prefix, 0) == 0; })) return -1;
    return std::stol(term_.IconName().substr(prefix.size()));
  }

 private:
  static std::vector<std::string> Argv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{platform::ExecutableDir() + "console_tty_probe"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  tests::PtyTerminal term_;
  int ends_ = 0;
};

// Bytes as the probe's hex text argument.
inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace terminal::console
