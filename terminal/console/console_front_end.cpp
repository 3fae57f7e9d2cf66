/*
 * Connects the session's front-end calls to three objects built on one terminal: screen_ for
 * output, input_ for keys and signals, dialogs_ for boxes. MakeTerminalSide has to run first, as
 * the other methods use the mode and screen it stores. PrepareWindow then builds the three again
 * from the settings and starts the input thread. Each question to the user goes through ShowBox,
 * which turns keys and screen over to the box and gives them back afterwards.
 */
#include "terminal/console/console_front_end.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/named_mutex.h"
#include "platform/settings_store.h"
#include "print/style/style_layout.h"
#include "terminal/console/splash.h"
#include "terminal/console/tty_mode.h"
#include "terminal/console/tty_window_placement.h"
#include "terminal/core/terminal_core.h"
#include "terminal/session/reconnect_dialog.h"
#include "terminal/session/session_settings.h"

namespace terminal::console {

namespace {

// The start banner's lines, centred on rows 5, 8 and 11.
constexpr const char* kBannerLines[] = {"Telnet for Halden", "Vestrel", "1996-2026"};
constexpr int kBannerRows[] = {5, 8, 11};

bool LocaleIs866() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "IBM866") == 0 || std::strcmp(codeset, "CP866") == 0);
}

// OUT_CODE_PAGE 866 (or a locale in code page 866) makes a terminal that
// reads code page 866; the input code page is IN_CODE_PAGE, replaced by
// OUT_CODE_PAGE when that is set too.
TtyEncoding OutputEncoding(const terminal::session::SessionSettings& s) {
  if (s.outCodePage >= 1) return encoding_for_out_code_page(int(s.outCodePage));
  return LocaleIs866() ? TtyEncoding::Cp866 : TtyEncoding::Utf8;
}

bool InputIs866(const terminal::session::SessionSettings& s) {
  // With outCodePage 866 and inCodePage 1251 the page is 866 and the answer true; with both below
  // 1 the locale decides.
  const long page = s.outCodePage >= 1 ? s.outCodePage : s.inCodePage;
  if (page >= 1) return page == 866;
  return LocaleIs866();
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(terminal::core::TerminalCore& core, platform::SettingsStore& store,
                                 std::string settingsKey, EventLock& events, InputHandler& input,
                                 RunEnding& ending, int in_fd, int out_fd)
    : core_(core),
      store_(store),
      settingsKey_(std::move(settingsKey)),
      events_(events),
      inputHandler_(input),
      ending_(ending),
      in_fd_(in_fd),
      out_fd_(out_fd) {}

ConsoleFrontEnd::~ConsoleFrontEnd() = default;

// Destroying input_ stops and joins its thread. screen_ stays, so Write and SetTitle still work,
// while ShowBox now returns at once and questions get their refusing answer.
void ConsoleFrontEnd::DropTerminalSide() {
  input_.reset();
  runMutex_.reset();
}

// Needs screen_, so it may be called only after MakeTerminalSide.
void ConsoleFrontEnd::Write(const std::string& bytes) {
  try {
    screen_->write(bytes);
  } catch (const std::exception&) {
  }
}

std::string ConsoleFrontEnd::runMutexName() const {
  return runMutex_ ? runMutex_->name() : std::string();
}

void ConsoleFrontEnd::MakeTerminalSide(TtyMode& mode, const terminal::session::SessionSettings& s) {
  // Kept for PrepareWindow, which calls this method again with the same mode.
  mode_ = &mode;
  {
    std::lock_guard<screen::ScreenLock> lock(core_.screen().screen_lock());
    // The model must let go of the old screen before the assignment below destroys it, or it would
    // keep a dangling pointer. The lock covers the whole exchange.
    core_.screen().set_renderer(nullptr);
    screen_ = std::make_unique<ConsoleScreen>(out_fd_, core_.screen(), OutputEncoding(s),
                                              [this] { inputHandler_.OnTerminate(); });
    core_.screen().set_renderer(screen_.get());
  }
  // DialogTerminal is a private base, so the conversion has to be made here, inside the class;
  // make_unique could not make it.
  dialogs_ =
      std::make_unique<ConsoleDialogs>(static_cast<DialogTerminal&>(*this), OutputEncoding(s));
  TtyInputDecoder::Options options;
  options.utf8 = !InputIs866(s);
  // Replacing an earlier input joins its thread in the destructor. The new one has no thread until
  // Start.
  input_ = std::make_unique<ConsoleInput>(in_fd_, mode, events_, inputHandler_, options);
}

void ConsoleFrontEnd::PrepareWindow(const terminal::session::SessionSettings& s) {
  // The code pages are known now; the input gets its own thread.
  MakeTerminalSide(*mode_, s);
  input_->Start();
  // The screen is always the terminal's size: a terminal that follows the
  // order to resize reports its new size like any other resize, and one
  // that ignores it keeps a screen that fits it.
  std::string orders;
  // Both sizes must be set, otherwise no size order is sent. The limit is applied while the values
  // are still long, so a huge setting cannot overflow int: 132 x 5000 becomes 132 x 1000.
  if (s.screenWidth >= 1 && s.screenHeight >= 1)
    orders += size_order(int(std::min(s.screenWidth, 1000L)), int(std::min(s.screenHeight, 1000L)));
  orders += window_stay_order(s.startWindowStay);
  if (s.restorePos) {
    platform::RegIni ini(store_, settingsKey_);
    // This one value stands for a saved placement: without it nothing is restored, with it any
    // other missing value reads as 0.
    if (ini.ValueExists(::print::style::kMorvaWindow, ::print::style::kShowCmd)) {
      WindowPlacement p;
      for (const ::print::style::PlacementValue& v : ::print::style::kPlacementValues)
        p.*v.field = int(ini.ReadInteger(::print::style::kMorvaWindow, v.ident, 0));
      orders += placement_orders(p);
    }
  }
  // Unlike Write, this lets a failed write throw to the caller.
  if (!orders.empty()) screen_->write(orders);
}

void ConsoleFrontEnd::ApplyPrintStyle() {
  if (applyPrintStyle_) applyPrintStyle_();
}

bool ConsoleFrontEnd::ShowSplash(const terminal::session::SessionSettings& s) {
  // Made before the picture is considered, so runMutexName has a name even when no splash is
  // shown.
  runMutex_ = std::make_unique<platform::NamedMutex>("Morva:" + std::to_string(s.processId));
  runMutex_->Wait(0);
  if (!s.showPicture || !display_available()) return false;
  return run_splash(runMutex_->name(), std::string(::print::style::kConsoleVersion),
                    [this](int ms) { ending_.WaitUnlessRequested(ms); });
}

void ConsoleFrontEnd::ShowBanner(const std::string& serverText) {
  screen::ScreenModel& screen = core_.screen();
  std::lock_guard<screen::ScreenLock> lock(screen.screen_lock());
  core_.state().extended_mode.store(false);
  screen.goto_xy_cur(0, 0);
  screen.clear_screen(screen.screen_rows() - 1, 7);
  screen.goto_xy_cur(0, 0);
  screen.show_cursor(2);
  auto put = [&screen](int x, int y, const std::string& text) {
    screen.put_string(x, y, reinterpret_cast<const std::uint8_t*>(text.data()), int(text.size()),
                      7);
  };
  // A 7-character line on 80 columns starts at (80 - 7) / 2 = 36; on a terminal narrower than the
  // line it starts at 0. Bytes count as columns here, which holds for these ASCII texts.
  for (std::size_t i = 0; i < std::size(kBannerLines); ++i) {
    const std::string line = kBannerLines[i];
    put(std::max(0, (screen.screen_cols() - int(line.size())) / 2), kBannerRows[i], line);
  }
  put(0, screen.screen_rows() - 2, "Connecting to " + serverText + "...");
}

void ConsoleFrontEnd::BringToForeground() { Write(raise_order()); }

void ConsoleFrontEnd::SetTitle(const std::string& title) {
  if (screen_) screen_->set_title(title);
}

void ConsoleFrontEnd::CloseMainWindow(int) { ending_.Request(); }

void ConsoleFrontEnd::ShowBox(const std::function<void()>& dialog) {
  // A terminal that has gone shows nothing, and the program is ending.
  if (!screen_ || !input_ || !dialogs_ || screen_->gone()) return;
  std::lock_guard<std::recursive_mutex> one(dialog_mutex_);
  // Keys are diverted before the box appears, so that they reach the box and not the host.
  input_->BeginDialog();
  screen_->begin_box();
  try {
    dialog();
  } catch (const std::exception&) {
    // The terminal cannot be written: the box counts as refused.
  }
  // Drawing the screen again can throw too. It is caught so that EndDialog still runs; otherwise
  // keys would stay diverted from the host.
  try {
    screen_->end_box();
  } catch (const std::exception&) {
  }
  input_->EndDialog();
}

void ConsoleFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  ShowBox([&] { dialogs_->ShowMessage(text, caption); });
}

bool ConsoleFrontEnd::AskYesNo(const std::string& text, const std::string& caption) {
  // Stays false when ShowBox skips the box or the dialog throws, which makes refusal the default.
  bool yes = false;
  ShowBox([&] { yes = dialogs_->AskYesNo(text, caption); });
  return yes;
}

bool ConsoleFrontEnd::AskPassword(std::string& password) {
  bool ok = false;
  ShowBox([&] { ok = dialogs_->AskPassword(password); });
  return ok;
}

void ConsoleFrontEnd::ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) {
  ShowBox([&] { dialogs_->ShowReconnect(dialog); });
  // A box that was skipped or cut short leaves the dialog open, so it is cancelled here.
  if (!dialog.closed()) dialog.Cancel();
}

void ConsoleFrontEnd::size(int& cols, int& rows) {
  // When the terminal does not report its size, the model's size is used to place the box.
  if (!TtyMode::window_size(out_fd_, cols, rows)) {
    cols = core_.screen().screen_cols();
    rows = core_.screen().screen_rows();
  }
}

bool ConsoleFrontEnd::next_key(TtyKey& key, int timeout_ms) {
  return input_ && input_->NextDialogKey(key, timeout_ms);
}

}  // namespace terminal::console
