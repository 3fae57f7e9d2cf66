// One browser session: the terminal's core stack against the host of the
// gateway's Morva.ini, with the page as its window. The session's own
// thread runs start-up and then the host stream interpreter; the page's
// messages arrive on the gateway's threads. The page may go and come back
// (a reload, a dropped connection): the host session stays, and the next
// page gets the whole screen.
//
// Dialogs (messages, questions, the Dorne password, the reconnect dialog)
// are sent to the page and wait for its answer; while no page is attached
// they wait too, and the next page is shown them again. When the session
// ends, every waiting dialog is answered as refused.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings_store.h"
#include "terminal/core/terminal_core.h"
#include "terminal/core/terminal_outputs.h"
#include "terminal/screen/input/terminal_input.h"
#include "terminal/session/front_end.h"
#include "terminal/session/reader/session_ui.h"
#include "terminal/session/start_up.h"
#include "terminal/web/page_link.h"
#include "terminal/web/page_message.h"
#include "terminal/web/pictures/page_pictures.h"
#include "terminal/web/printing/browser_printer_device.h"
#include "terminal/web/screen_frame.h"

namespace terminal::web {

struct WebSessionConfig {
  std::string iniPath;  // the gateway's Morva.ini
  std::string folder;   // the session's own folder (settings store, files)
  int cols = 80, rows = 25;
};

class WebSession final : private terminal::session::FrontEnd,
                         private terminal::session::SessionUi,
                         private terminal::screen::InputSession,
                         private terminal::screen::InputWindow {
 public:
  explicit WebSession(WebSessionConfig config);
  ~WebSession() override;  // ends the session (see End) and joins its thread
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // Starts the session's thread: start-up, then the host stream.
  void Start();
  // Ends the host session: the connection closes, waiting dialogs are
  // refused. Any thread; returns at once.
  void End();
  bool ended() const { return ended_.load(); }
  // Waits for the session's threads after End (the owner that ends it,
  // whoever else still holds the session).
  void Join();

  // A page attached (the previous one, if any, is detached first and
  // closed); it gets the title, the whole screen and the open dialogs.
  void Attach(std::shared_ptr<PageLink> page);
  // The page went; `page` only if it is still the attached one.
  void Detach(const PageLink* page);
  bool attached() const;

  // One message of the page (decoded): queued for the session's input
  // thread, so that a busy host never holds up the gateway. False when the
  // queue is full (a page sending faster than the host takes it).
  bool OnPageMessage(PageMessage message);
  static constexpr std::size_t kMaxQueuedMessages = 4096;
  // The next screen frame for the page, after the pictures it shows that
  // the page has not had yet; empty when nothing changed.
  std::vector<std::string> TakeFrame();

  terminal::core::TerminalCore& core() { return core_; }

 private:
  void Run();
  void OpenOutputs();
  // A finished print or preview as a PDF for the page (now, or when a page
  // attaches).
  void SendDocument(const std::string& path, const std::string& title);
  // A file for the page (a document, or a file the host wrote), bounded.
  void SendFile(std::uint8_t kind, const std::string& path, const std::string& title, bool remove);
  bool ShowPreview(const std::string& previewName);
  int SelectPrintJob(const std::string& title);
  void RunInput();
  void HandleMessage(const PageMessage& message);
  struct Dialog;
  // Shows a dialog on the page and waits for its answer; false when the
  // session ended first.
  bool Ask(Dialog& dialog);
  void Send(const std::string& json);
  void HandleKey(const KeyMessage& m);
  void HandleMouse(const MouseMessage& m);
  void HandleMenu(MenuItem item);
  void HandleAnswer(const AnswerMessage& m);
  void HandleResize(const ResizeMessage& m);
  void NotifyFrames();
  void SendScreenSize();

  // terminal::session::FrontEnd
  void ShowMessage(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool ShowConnectDialog(terminal::session::ConnectDialog& dialog) override;
  bool AskPassword(std::string& password) override;
  void ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) override;
  void RunOnWindowThread(const std::function<void()>& call) override;
  void ScreenChangesReady(terminal::screen::ScreenModel& screen) override;
  void CloseMainWindow(int closeMark) override;
  void SetTitle(const std::string& title) override;
  void ResetScreen() override;
  void ShowBanner(const std::string& serverText) override;

  // terminal::session::SessionUi
  void PlaySound(terminal::session::SystemSound sound) override;
  bool ApplicationEnding() const override { return ended_.load(); }
  bool EmulationOn() const override { return emulation_.load(); }
  void SetEmulationItemEnabled(bool enabled) override;
  void SessionEnding() override { outputs_->CloseAll(core_); }

  // terminal::screen::InputSession
  bool extended_mode() const override { return core_.state().extended_mode; }
  void set_extended_mode(bool on) override { core_.state().extended_mode = on; }
  bool utf8_mode() const override { return core_.state().utf8_mode; }
  int mouse_report_mode() const override { return core_.state().mouse_report_mode; }
  int default_pointer_shape() const override { return core_.state().default_pointer_shape; }
  bool session_started() const override { return core_.state().session_started; }
  void send_event(const std::string& bytes) override;

  // terminal::screen::InputWindow
  void toggle_full_screen() override;
  void run_printer_selection() override;
  void set_pointer_shape(int shape) override;
  void repaint_mark() override;
  void set_paste_enabled(bool enabled) override;
  void restart_hint_timer() override {}
  void stop_hint_timer() override {}
  void set_clipboard_text(const std::u32string& text) override;
  void paste_from(terminal::screen::PasteSource source) override;

  WebSessionConfig config_;
  terminal::core::TerminalCore core_;
  terminal::session::SessionStartUp session_;
  platform::SettingsStore store_;  // the session's own, in its folder
  BrowserPrinterDevice printer_;
  std::unique_ptr<terminal::core::TerminalOutputs> outputs_;
  PagePictures pictures_;
  PagePictures::Outgoing outgoingPictures_;  // guarded by screen_lock
  ScreenFrameWriter frames_;
  terminal::screen::TerminalInput input_;
  std::mutex input_mutex_;  // one page message at a time through the input

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::shared_ptr<PageLink> page_;
  std::string title_;
  std::map<std::uint32_t, Dialog*> dialogs_;
  std::uint32_t next_dialog_ = 1;

  std::atomic<bool> ended_{false};
  std::atomic<bool> emulation_{true};
  std::atomic<bool> connected_{false};
  std::deque<PageMessage> inbox_;      // guarded by mutex_
  std::deque<std::string> documents_;  // made while no page was there
  std::mutex join_mutex_;
  std::thread thread_;
  std::thread input_thread_;
};

}  // namespace terminal::web
