// The session's front end in the console terminal: the terminal it runs in
// as the window (the screen written as xterm sequences, the boxes of the
// session's dialogs and messages, the title, the window orders), the start
// banner and the splash. It owns the terminal side (screen, boxes, input),
// which it makes again once Morva.ini names the code pages.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "terminal/console/console_dialogs.h"
#include "terminal/console/console_input.h"
#include "terminal/console/console_screen.h"
#include "terminal/console/event_lock.h"
#include "terminal/console/run_ending.h"
#include "terminal/session/front_end.h"

namespace platform {
class NamedMutex;
class SettingsStore;
}  // namespace platform

namespace terminal::core {
class TerminalCore;
}

namespace terminal::console {

class TtyMode;

class ConsoleFrontEnd final : public terminal::session::FrontEnd, private DialogTerminal {
 public:
  // `settingsKey`: the console terminal's settings key, where the window's
  // placement is kept; `input` gets the keys, mouse events and signals.
  ConsoleFrontEnd(terminal::core::TerminalCore& core, platform::SettingsStore& store,
                  std::string settingsKey, EventLock& events, InputHandler& input,
                  RunEnding& ending, int in_fd, int out_fd);
  ~ConsoleFrontEnd() override;

  // The screen, the boxes and the input for the terminal's code pages, in
  // the terminal's mode `mode`.
  void MakeTerminalSide(TtyMode& mode, const terminal::session::SessionSettings& settings);
  // The input and the run's mutex dropped at the end of the run.
  void DropTerminalSide();
  ConsoleScreen* screen() { return screen_.get(); }
  ConsoleInput* input() { return input_.get(); }
  // Writes to the terminal; a terminal that has gone is ignored.
  void Write(const std::string& bytes);
  // "Morva:" + pid, held from the splash on; "" before.
  std::string runMutexName() const;
  // ApplyPrintStyle runs this (the print styles are made after the front end).
  void set_apply_print_style(std::function<void()> apply) { applyPrintStyle_ = std::move(apply); }

  // terminal::session::FrontEnd
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool ShowConnectDialog(terminal::session::ConnectDialog&) override { return false; }
  bool AskPassword(std::string& password) override;
  void ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) override;
  void RunOnWindowThread(const std::function<void()>& call) override { call(); }
  void CloseMainWindow(int closeMark) override;
  void SetTitle(const std::string& title) override;
  void PrepareWindow(const terminal::session::SessionSettings& settings) override;
  void ApplyPrintStyle() override;
  bool ShowSplash(const terminal::session::SessionSettings& settings) override;
  void ShowBanner(const std::string& serverText) override;
  void BringToForeground() override;

 private:
  void ShowBox(const std::function<void()>& dialog);

  // DialogTerminal
  void size(int& cols, int& rows) override;
  void draw(std::string_view bytes) override { screen_->draw_box(bytes); }
  bool next_key(TtyKey& key, int timeout_ms) override;
  bool ending() override { return ending_.requested(); }

  terminal::core::TerminalCore& core_;
  platform::SettingsStore& store_;
  const std::string settingsKey_;
  EventLock& events_;
  InputHandler& inputHandler_;
  RunEnding& ending_;
  const int in_fd_, out_fd_;
  TtyMode* mode_ = nullptr;
  std::unique_ptr<ConsoleScreen> screen_;
  std::unique_ptr<ConsoleInput> input_;
  std::unique_ptr<ConsoleDialogs> dialogs_;
  // One thread's boxes at a time; a box may open another (a message from
  // within the reconnect box).
  std::recursive_mutex dialog_mutex_;
  std::unique_ptr<platform::NamedMutex> runMutex_;  // "Morva:" + pid
  std::function<void()> applyPrintStyle_;
};

}  // namespace terminal::console
