#include "terminal/core/terminal_core.h"

#include "terminal/session/reader/transport_link.h"

namespace terminal::core {

TerminalCore::TerminalCore(int cols, int rows, screen::ScreenFlavour flavour)
    : screen_(cols, rows, flavour), commands_(session::StandardCommands()) {}

TerminalCore::~TerminalCore() {
  Stop();
  Disconnect();
}

session::TImpThread& TerminalCore::Connect(session::HostLink& link, session::FrontEnd& frontEnd,
                                           session::SessionSettings& settings,
                                           session::SessionUi* ui) {
  reader_ = std::make_unique<session::TImpThread>(
      session::TImpThread::Parts{screen_, link, frontEnd, settings, state_, commands_, ui});
  return *reader_;
}

session::TImpThread& TerminalCore::Connect(session::Transport& transport,
                                           session::FrontEnd& frontEnd,
                                           session::SessionSettings& settings,
                                           session::SessionUi* ui) {
  ownLink_ = std::make_unique<session::TransportLink>(transport);
  return Connect(*ownLink_, frontEnd, settings, ui);
}

void TerminalCore::Stop() {
  if (reader_) reader_->RequestStop();
}

void TerminalCore::Disconnect() { reader_.reset(); }

}  // namespace terminal::core
