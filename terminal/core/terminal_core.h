// The terminal's core stack, put together in one place for every front end,
// test and benchmark: the session state, the command table with the host's
// standard commands, the screen model and, once connected, the link and the
// reader over them. The front end adds its own commands to the table
// before the reader runs, and draws the screen through its renderer.
#pragma once

#include <memory>

#include "terminal/screen/screen_model.h"
#include "terminal/session/reader/command_table.h"
#include "terminal/session/reader/host_link.h"
#include "terminal/session/reader/imp_thread.h"
#include "terminal/session/reader/session_state.h"

namespace terminal::session {
class FrontEnd;
class SessionUi;
class Transport;
struct SessionSettings;
}  // namespace terminal::session

namespace terminal::core {

class TerminalCore {
 public:
  // A screen of cols x rows cells, blank with attribute 7.
  explicit TerminalCore(int cols = 1, int rows = 1,
                        screen::ScreenFlavour flavour = screen::ScreenFlavour::Window);
  // Stops the reader (see Stop) and joins it; close the connection first.
  ~TerminalCore();
  TerminalCore(const TerminalCore&) = delete;
  TerminalCore& operator=(const TerminalCore&) = delete;

  screen::ScreenModel& screen() { return screen_; }
  terminal::session::SessionState& state() { return state_; }
  const terminal::session::SessionState& state() const { return state_; }
  terminal::session::CommandTable& commands() { return commands_; }

  // Makes the reader over `link` (or over the session's transport, whose
  // link the core keeps). The references must outlive the core; the reader
  // starts with Start or runs on the caller's thread with Execute.
  terminal::session::TImpThread& Connect(terminal::session::HostLink& link,
                                         terminal::session::FrontEnd& frontEnd,
                                         terminal::session::SessionSettings& settings,
                                         terminal::session::SessionUi* ui = nullptr);
  terminal::session::TImpThread& Connect(terminal::session::Transport& transport,
                                         terminal::session::FrontEnd& frontEnd,
                                         terminal::session::SessionSettings& settings,
                                         terminal::session::SessionUi* ui = nullptr);
  // Null until connected.
  terminal::session::TImpThread* reader() { return reader_.get(); }
  const terminal::session::TImpThread* reader() const { return reader_.get(); }

  // Tells the reader the program is ending; the caller then closes the
  // connection so that its receive fails, and calls Disconnect.
  void Stop();
  // Joins the reader thread (if started) and drops the reader.
  void Disconnect();
  // Interrupts a connected session: the reader told to stop, the transport
  // stopped and its connection closed, so that the reader's wait for the
  // host ends.
  void InterruptSession(terminal::session::Transport& transport);
  // Ends a connected session in its order: interrupted, then the reader
  // joined.
  void EndSession(terminal::session::Transport& transport);

 private:
  screen::ScreenModel screen_;
  terminal::session::SessionState state_;
  terminal::session::CommandTable commands_;
  std::unique_ptr<terminal::session::HostLink> ownLink_;
  std::unique_ptr<terminal::session::TImpThread> reader_;
};

}  // namespace terminal::core
