// The reader thread: it owns the input side of the session. It reads the
// host's blocks, undoes the Telnet escaping, answers Telnet options, writes
// text and control characters into the screen model and runs the in-band
// commands. SendToHost is the one path back to the host, from any thread.
//
// Threads: Execute runs on the reader thread (Start) or on the caller's
// (tests, the console terminal). Whatever must happen on the window thread
// (dialogs, closing the window, the drawing that a host command asks for)
// goes through FrontEnd::RunOnWindowThread, which waits until it is done.
// The changes of each received block go to FrontEnd::ScreenChangesReady,
// which the GUI window answers at the display's pace without making the
// reader wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/command_table.h"
#include "terminal/session/reader/host_command.h"
#include "terminal/session/reader/host_link.h"
#include "terminal/session/reader/session_state.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/reader/telnet_codec.h"

namespace terminal::session {

class FrontEnd;
struct SessionSettings;

// Thrown on the reader thread to end the session; the error, if any, has
// been shown already.
struct SessionEnded {};
// Thrown on the reader thread when the connection was resumed while a
// command or a Telnet sequence was being read: its arguments will never
// come, and the new connection's bytes must not be taken for them.
struct CommandAbandoned {};

class TImpThread final : public HostCommand {
 public:
  static constexpr std::size_t kBufferSize = kCommandTextMax;

  // Everything the reader works with. The references must outlive it.
  struct Parts {
    terminal::screen::ScreenModel& screen;
    HostLink& link;
    FrontEnd& frontEnd;
    SessionSettings& settings;
    SessionState& state;
    const CommandTable& commands;
    SessionUi* ui = nullptr;  // null: the defaults of SessionUi
  };

  explicit TImpThread(const Parts& parts);
  // Joins the reader thread; call RequestStop and close the connection
  // first, so that its receive fails.
  ~TImpThread();
  TImpThread(const TImpThread&) = delete;
  TImpThread& operator=(const TImpThread&) = delete;

  // Runs Execute on a new thread.
  void Start();
  // The start script, then the loop until the session ends; then the main
  // window is closed with close mark 777. Returns when the session has
  // ended.
  void Execute();
  // The program is ending: failures from here on are neither shown nor
  // close the window again.
  void RequestStop() { stopping_.store(true); }

  // --- for any thread ----------------------------------------------------
  // Escapes (in extended mode) and sends; a failure shows the write error
  // and ends the session. False on failure.
  bool SendToHost(const void* data, std::size_t length);
  bool SendToHost(std::string_view bytes) override {
    return SendToHost(bytes.data(), bytes.size());
  }
  // For the window thread before every user event sent to the host: waits
  // while the host is busy, letting the window handle its events.
  void WaitWhileHostBusy();
  // After a reconnect the host is no longer busy.
  void ClearHostBusy() { parts_.state.SetHostBusy(false); }
  bool ended() const { return ended_.load(); }

  // Set while a picture store or a cell transfer runs and while the window
  // rebuilds the screen: no EndScrOut hand-over then.
  std::atomic<bool> FlushSuppressed{false};

  // --- HostCommand: for command handlers (reader thread) --------------------
  // The next byte of the normalised stream; blocks for a new block (handing
  // the screen's changes over first); a failed receive ends the session.
  std::uint8_t ReadByte() override {
    if (pos_ < count_) return receive_[pos_++];
    return NextBlock();
  }
  std::uint8_t ReadText(std::string_view terminators, std::string& text,
                        std::size_t maxLength = kBufferSize) override;
  void Reply(std::string_view bytes) override;
  [[noreturn]] void EndSessionSilently() override;
  // The reader holds screen_lock while it works and lets go of it here (and
  // while it waits for the host).
  void RunOnWindowThread(const std::function<void()>& call) override;
  void FlushScreen() override;

  terminal::screen::ScreenModel& screen() override { return parts_.screen; }
  SessionState& state() override { return parts_.state; }
  SessionSettings& settings() override { return parts_.settings; }
  FrontEnd& frontEnd() override { return parts_.frontEnd; }
  SessionUi& ui() override { return *ui_; }

 private:
  class ScreenRelease;
  std::uint8_t NextBlock();
  // The byte taken again after an unknown command code, else the next one.
  std::uint8_t TakeByte() {
    if (pushback_) {
      pushback_ = false;
      return lastCode_;
    }
    return ReadByte();
  }
  void Loop();
  void Dispatch(std::uint8_t b);
  // Runs a command or a Telnet sequence; a resumed connection abandons it.
  template <typename F>
  void RunAbandonable(F body);
  void PrintRun();
  void TelnetCommand();
  void SendTelnet(std::uint8_t verb, std::uint8_t option);
  bool SendBlock(const void* data, std::size_t length, bool onReader);
  bool SendFromWindow(const void* data, std::size_t length);
  void LineFeed();
  void CarriageReturn();
  void MoveCursor(int dx, int dy);
  void RunStartScript();
  void AwaitText(const std::string& text);
  bool Printable(std::uint8_t b) const;
  void EndSession(int errorCode);
  [[noreturn]] void Fail(int errorCode);

  Parts parts_;
  SessionUi* ui_;
  SessionUi defaultUi_;
  std::thread thread_;
  std::thread::id readerId_;
  std::unique_lock<terminal::screen::ScreenLock> screenHold_;  // on the reader only
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};

  std::vector<std::uint8_t> receive_;
  std::size_t count_ = 0;
  std::size_t pos_ = 0;
  BlockEnd blockEnd_;
  bool inCommand_ = false;  // a command or Telnet sequence is reading its bytes
  bool pushback_ = false;
  std::uint8_t lastCode_ = 0;
  std::vector<std::uint8_t> work_;

  // Sends of the window thread (only it touches these).
  static constexpr int kWindowSendSliceMs = 100;
  std::string windowPending_;
  bool windowSending_ = false;
};

}  // namespace terminal::session
