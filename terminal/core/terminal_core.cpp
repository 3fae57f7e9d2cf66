/*
 * Owns the screen, session state and command table, and joins them to a reader once a link is
 * given. Both Connect forms end in the same construction, the transport form after wrapping the
 * transport in a link. Ending goes in steps: ask the reader to stop, break its wait by closing the
 * connection, then join it.
 */
#include "terminal/core/terminal_core.h"

#include "terminal/session/reader/transport_link.h"
#include "terminal/session/transport.h"

namespace terminal::core {

TerminalCore::TerminalCore(int cols, int rows, screen::ScreenFlavour flavour)
    : screen_(cols, rows, flavour), commands_(terminal::session::StandardCommands()) {}

TerminalCore::~TerminalCore() {
  // Both calls do nothing when no reader was made.
  Stop();
  Disconnect();
}

terminal::session::TImpThread& TerminalCore::Connect(terminal::session::HostLink& link,
                                                     terminal::session::FrontEnd& frontEnd,
                                                     terminal::session::SessionSettings& settings,
                                                     terminal::session::SessionUi* ui) {
  reader_ = std::make_unique<terminal::session::TImpThread>(terminal::session::TImpThread::Parts{
      screen_, link, frontEnd, settings, state_, commands_, ui});
  return *reader_;
}

terminal::session::TImpThread& TerminalCore::Connect(terminal::session::Transport& transport,
                                                     terminal::session::FrontEnd& frontEnd,
                                                     terminal::session::SessionSettings& settings,
                                                     terminal::session::SessionUi* ui) {
  // Held in a member because the reader goes on using the link after this call returns.
  ownLink_ = std::make_unique<terminal::session::TransportLink>(transport);
  return Connect(*ownLink_, frontEnd, settings, ui);
}

void TerminalCore::Stop() {
  if (reader_) reader_->RequestStop();
}

void TerminalCore::Disconnect() { reader_.reset(); }

void TerminalCore::InterruptSession(terminal::session::Transport& transport) {
  Stop();
  transport.Stop();
  transport.CloseConnection();
}

void TerminalCore::EndSession(terminal::session::Transport& transport) {
  // Joining first would wait for a reader still blocked in its receive.
  InterruptSession(transport);
  Disconnect();
}

}  // namespace terminal::core
