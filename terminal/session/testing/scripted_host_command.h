// Test double of the reader for command handlers: scripted host bytes in,
// the bytes sent back collected, a screen, session state and settings of its
// own, and a headless front end. Calls for the window thread run at once.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/host_command.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/reader/session_state.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/session_settings.h"
#include "terminal/session/testing/headless_front_end.h"

namespace terminal::session::testing {

struct ScriptedHostCommand : HostCommand {
  // The host's bytes after the code byte, and what went back.
  std::string in, out;
  std::size_t pos = 0;
  terminal::screen::ScreenModel model{80, 25};
  SessionState sessionState;
  SessionSettings sessionSettings;
  HeadlessFrontEnd front;
  SessionUi sessionUi;

  std::uint8_t ReadByte() override {
    if (pos >= in.size()) throw std::runtime_error("command read past the host's bytes");
    return static_cast<std::uint8_t>(in[pos++]);
  }
  std::uint8_t ReadText(std::string_view terminators, std::string& text,
                        std::size_t maxLength = kCommandTextMax) override {
    text.clear();
    for (;;) {
      const std::uint8_t b = ReadByte();
      if (terminators.find(static_cast<char>(b)) != std::string_view::npos) return b;
      if (text.size() < maxLength) text.push_back(static_cast<char>(b));
    }
  }
  void Reply(std::string_view bytes) override {
    out.append(bytes);
    out.push_back('\x1b');
  }
  bool SendToHost(std::string_view bytes) override {
    out.append(bytes);
    return true;
  }
  [[noreturn]] void EndSessionSilently() override { throw SessionEnded{}; }
  void RunOnWindowThread(const std::function<void()>& call) override { call(); }
  void FlushScreen() override { model.EndScrOut(); }

  terminal::screen::ScreenModel& screen() override { return model; }
  SessionState& state() override { return sessionState; }
  SessionSettings& settings() override { return sessionSettings; }
  FrontEnd& frontEnd() override { return front; }
  SessionUi& ui() override { return sessionUi; }
};

}  // namespace terminal::session::testing
