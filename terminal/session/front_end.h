// What the session core asks of the program's window. The GUI terminal, the
// console terminal and the tests' headless front end each implement it; the
// core never draws anything itself.
//
// Threads: the core calls ShowMessage, AskYesNo, the three dialogs and the
// window steps on the window thread (start-up runs there; the reader thread
// reaches it only through RunOnWindowThread). RunOnWindowThread and
// CloseMainWindow may be called from any thread.
#pragma once

#include <functional>
#include <string>

#include "terminal/screen/screen_model.h"
#include "terminal/session/close_mark.h"

namespace terminal::session {

class ConnectDialog;
class ReconnectDialog;
struct SessionSettings;

// Message box captions used by the session core.
constexpr char kCaptionMorvexError[] = "Morvex Error";
constexpr char kCaptionMorvaError[] = "Morva Error";

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // A modal message box with an OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // A modal question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;

  // The connect dialog, modal. The front end shows dialog.fields(), hands
  // "Подключиться" to dialog.Submit() (showing the message it returns, with
  // caption "Morvex", and staying open) and returns true once Submit()
  // accepts; "Отмена" returns false.
  virtual bool ShowConnectDialog(ConnectDialog& dialog) = 0;
  // The password dialog, modal; brings itself to the foreground and
  // afterwards the main window. True with the entered text on OK.
  virtual bool AskPassword(std::string& password) = 0;
  // The reconnect dialog, modal until dialog.closed(): runs a one-second
  // timer that calls dialog.Tick() while dialog.timerRunning(), and hands
  // the buttons to DoNow()/Cancel(). Afterwards shows the main window.
  virtual void ShowReconnectDialog(ReconnectDialog& dialog) = 0;

  // Runs call on the window thread and returns when it has finished (the
  // reader thread's synchronous hand-over). Called on the window thread
  // itself, it runs call at once.
  virtual void RunOnWindowThread(const std::function<void()>& call) = 0;

  // The reader has taken every byte received so far and is about to wait
  // for more: the screen's changes are ready to be drawn (EndScrOut). The
  // default draws them at once on the window thread and returns when they
  // are drawn; a window that draws at the display's pace only notes that a
  // frame is due and returns at once. Reader thread; screen_lock is free.
  virtual void ScreenChangesReady(terminal::screen::ScreenModel& screen) {
    RunOnWindowThread([&screen] { screen.EndScrOut(); });
  }

  // Closes the main window with the given close mark; 777 ends the program
  // without asking. Any thread.
  virtual void CloseMainWindow(int closeMark) = 0;
  // Caption of the main window and title of the application.
  virtual void SetTitle(const std::string& title) = 0;

  // Window steps of start-up, in the order they run. The defaults do
  // nothing, for front ends without a window of their own.
  //
  // Placement, font and emulation from the registry (when RESTORE_POS),
  // cell size, START_WINDOW_STAY, then the cell grid.
  virtual void PrepareWindow(const SessionSettings&) {}
  // Print styles are applied here (ApplyCurrentStyle with warnings on).
  virtual void ApplyPrintStyle() {}
  virtual void BringToForeground() {}
  // Extended mode off, the screen cleared in the current attribute, the
  // cursor at the top left corner and shown (size 2).
  virtual void ResetScreen() {}
  // The splash picture while the program connects (console terminal); true
  // when one was shown, which replaces the pause before connecting.
  virtual bool ShowSplash(const SessionSettings&) { return false; }
  // Clear the screen, write the connect banner for serverText, and draw.
  virtual void ShowBanner(const std::string& /*serverText*/) {}
};

}  // namespace terminal::session
