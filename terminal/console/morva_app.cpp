#include "terminal/console/morva_app.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "terminal/console/console_commands.h"
#include "terminal/console/console_messages.h"
#include "terminal/console/console_page_printer.h"
#include "terminal/console/splash.h"
#include "terminal/console/tty_window_placement.h"
#include "print/cups_printer_device.h"
#include "terminal/print/front_end_style_ui.h"
#include "terminal/print/host_outputs.h"
#include "terminal/print/program_starts.h"
#include "terminal/print/status_line_message.h"
#include "print/style/print_styles.h"

namespace terminal::console {

namespace {

constexpr char kProgram[] = "Morva";
constexpr char kNoDisplay[] =
    "Нет графического дисплея (переменная DISPLAY не задана): программа выбора принтера "
    "и просмотр печати в этом терминале недоступны.";
constexpr char kInputError[] = "Error 3";
// How long the terminal gets to answer the question for its placement.
constexpr int kPlacementReplyMs = 300;

// The start banner's lines, centred on rows 5, 8 and 11.
constexpr const char* kBannerLines[] = {"Telnet for Halden", "Vestrel", "1996-2026"};
constexpr int kBannerRows[] = {5, 8, 11};

terminal::session::ProgramIdentity ConsoleIdentity() {
  terminal::session::ProgramIdentity id;
  id.name = kProgram;
  id.version = std::string(::print::style::kConsoleVersion);
  id.errorCaption = terminal::session::kCaptionMorvaError;
  id.sshTunnel = false;
  id.sessionServer = false;
  return id;
}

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
  const long page = s.outCodePage >= 1 ? s.outCodePage : s.inCodePage;
  if (page >= 1) return page == 866;
  return LocaleIs866();
}

}  // namespace

MorvaApp::MorvaApp(platform::SettingsStore& store, std::vector<std::string> args, int in_fd,
                   int out_fd)
    : store_(store),
      in_fd_(in_fd),
      out_fd_(out_fd),
      core_(80, 25, screen::ScreenFlavour::Console),
      session_(*this, std::move(args), ConsoleIdentity()) {
  RegisterConsoleCommands(core_.commands(), events_);
  core_.screen().set_failure_reporter(
      [this](const std::string& caption, const std::string& text) { ShowMessage(text, caption); });
  printer_ = std::make_unique<::print::CupsPrinterDevice>();
  style_ui_ = std::make_unique<print::FrontEndStyleUi>(static_cast<terminal::session::FrontEnd&>(*this), kProgram);
  styles_ =
      std::make_unique<::print::PrintStyles>(store_, *printer_, *style_ui_, ::print::TerminalVariant::Console());
  starts_ = std::make_unique<print::ProgramStarts>(store_, *styles_, *style_ui_);
  pages_ = std::make_unique<ConsolePagePrinter>(
      [this](const std::string& path, const std::string& title) {
        return PrintSilently(path, title);
      },
      [this] {
        auto lock = styles_->LockPrinter();
        return int(printer_->Font().charset);
      });
}

MorvaApp::~MorvaApp() { EndRun(); }

// --- the run ------------------------------------------------------------------

int MorvaApp::Run() {
  try {
    mode_ = std::make_unique<TtyMode>(
        in_fd_, out_fd_, TtyScreenWriter::enter_sequence() + TtyInputDecoder::start_sequence(),
        TtyInputDecoder::stop_sequence() + TtyScreenWriter::leave_sequence());
  } catch (const std::exception& e) {
    const std::string text = std::string("morva: ") + e.what() + "\n";
    [[maybe_unused]] ssize_t n = ::write(out_fd_, text.data(), text.size());
    return 1;
  }
  int cols = 80, rows = 25;
  TtyMode::window_size(out_fd_, cols, rows);
  core_.screen().resize(cols, rows);
  // Until Morva.ini names the code pages: the locale's. The input is read
  // on this thread meanwhile, for the boxes of start-up.
  MakeTerminalSide(terminal::session::SessionSettings());

  // A start that fails (no Morva.ini, no connection) ends with a failure
  // status.
  const bool started = session_.StartUp();
  if (started && !ending_.load()) RunSession();
  EndRun();
  return started ? 0 : 1;
}

void MorvaApp::RunSession() {
  MakeOutputs();
  terminal::session::TImpThread& reader =
      core_.Connect(session_.transport(), *this, session_.settings(), this);
  connected_.store(true);
  if (ending_.load()) core_.Stop();
  reader.Execute();
  connected_.store(false);
}

void MorvaApp::EndRun() {
  if (!mode_) return;
  ending_.store(true);
  ending_changed_.notify_all();
  if (input_) input_->Stop();
  core_.Stop();
  session_.transport().Stop();
  session_.transport().CloseConnection();
  core_.Disconnect();
  events_.HostRelease();
  if (outputs_ && session_.settings().savePos) SavePlacement();
  core_.screen().set_renderer(nullptr);
  mode_->restore();
  input_.reset();
  mode_.reset();
  runMutex_.reset();
}

void MorvaApp::MakeTerminalSide(const terminal::session::SessionSettings& s) {
  {
    std::lock_guard<screen::ScreenLock> lock(core_.screen().screen_lock());
    core_.screen().set_renderer(nullptr);
    screen_ = std::make_unique<ConsoleScreen>(out_fd_, core_.screen(), OutputEncoding(s),
                                              [this] { OnTerminate(); });
    core_.screen().set_renderer(screen_.get());
  }
  dialogs_ =
      std::make_unique<ConsoleDialogs>(static_cast<DialogTerminal&>(*this), OutputEncoding(s));
  TtyInputDecoder::Options options;
  options.utf8 = !InputIs866(s);
  input_ = std::make_unique<ConsoleInput>(in_fd_, *mode_, events_,
                                          static_cast<InputHandler&>(*this), options);
}

void MorvaApp::MakeOutputs() {
  const terminal::session::SessionSettings& s = session_.settings();
  flash_ = std::make_unique<print::ScreenOutputError>(core_.screen(), [this] {
    if (core_.reader()) core_.reader()->FlushScreen();
  });
  print::HostOutputsSetup setup{
      *styles_,
      store_,
      *pages_,
      print::ChannelConfigFrom(s.endPageEsc, s.translatePrev, s.printWin98),
      platform::HostPathMapper::FromIni(s.iniPath),
      {},
      nullptr,
      nullptr,
      nullptr,
      session_.sinhroMutex(),
      nullptr};
  setup.channelHooks.screen = flash_.get();
  setup.channelHooks.showMessage = [this](const std::string& text, const std::string& caption) {
    ShowMessage(text, caption);
  };
  setup.showMessage = setup.channelHooks.showMessage;
  setup.channelHooks.bringToForeground = [this] { BringToForeground(); };
  // The interpreter runs the selection itself; its programs need a display.
  print::UseProgramStarts(setup, *starts_, [](const std::function<void()>& call) { call(); });
  auto selection = setup.channelHooks.runPrinterSelection;
  setup.channelHooks.runPrinterSelection = [this, selection](const std::string& title) {
    if (display_available()) return selection(title);
    ShowMessage(kNoDisplay, kProgram);
    return 0;
  };
  setup.channelHooks.startPreview = [this](const std::string& name) {
    if (!display_available()) {
      ShowMessage(kNoDisplay, kProgram);
      return false;
    }
    return starts_->StartPreview(name, runMutex_ ? runMutex_->name() : std::string());
  };
  outputs_ = std::make_unique<print::HostOutputs>(std::move(setup));
  print::RegisterOutputCommands(core_.commands(), outputs_->commands());
}

// The preview program's silent print of a font job's file: no watch, the
// job's title, "1" for silent; it deletes the file once it has read it.
bool MorvaApp::PrintSilently(const std::string& path, const std::string& title) {
  std::vector<std::string> argv = starts_->PreviewArguments(path, ::print::kNoWatchMutex);
  argv.insert(argv.begin(), starts_->previewProgram());
  argv.push_back(title);
  argv.push_back("1");
  platform::LaunchOptions options;
  options.noWindow = true;
  platform::LaunchResult result;
  platform::Process::Start(argv, options, result);
  return result.started;
}

void MorvaApp::WaitUnlessEnding(int ms) {
  std::unique_lock<std::mutex> g(ending_mutex_);
  ending_changed_.wait_for(g, std::chrono::milliseconds(ms), [this] { return ending_.load(); });
}

// --- start-up steps -------------------------------------------------------------

void MorvaApp::PrepareWindow(const terminal::session::SessionSettings& s) {
  // The code pages are known now; the input gets its own thread.
  MakeTerminalSide(s);
  input_->Start();
  // The screen is always the terminal's size: a terminal that follows the
  // order to resize reports its new size like any other resize, and one
  // that ignores it keeps a screen that fits it.
  std::string orders;
  if (s.screenWidth >= 1 && s.screenHeight >= 1)
    orders += size_order(int(std::min(s.screenWidth, 1000L)), int(std::min(s.screenHeight, 1000L)));
  orders += window_stay_order(s.startWindowStay);
  if (s.restorePos) {
    platform::RegIni ini(store_, styles_->settingsKey());
    if (ini.ValueExists(::print::style::kMorvaWindow, ::print::style::kShowCmd)) {
      WindowPlacement p;
      for (const ::print::style::PlacementValue& v : ::print::style::kPlacementValues)
        p.*v.field = int(ini.ReadInteger(::print::style::kMorvaWindow, v.ident, 0));
      orders += placement_orders(p);
    }
  }
  if (!orders.empty()) screen_->write(orders);
}

void MorvaApp::ApplyPrintStyle() { styles_->ApplyCurrentStyle(true); }

bool MorvaApp::ShowSplash(const terminal::session::SessionSettings& s) {
  runMutex_ = std::make_unique<platform::NamedMutex>("Morva:" + std::to_string(s.processId));
  runMutex_->Wait(0);
  if (!s.showPicture || !display_available()) return false;
  return run_splash(runMutex_->name(), std::string(::print::style::kConsoleVersion),
                    [this](int ms) { WaitUnlessEnding(ms); });
}

void MorvaApp::ShowBanner(const std::string& serverText) {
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
  for (std::size_t i = 0; i < std::size(kBannerLines); ++i) {
    const std::string line = kBannerLines[i];
    put(std::max(0, (screen.screen_cols() - int(line.size())) / 2), kBannerRows[i], line);
  }
  put(0, screen.screen_rows() - 2, "Connecting to " + serverText + "...");
}

void MorvaApp::BringToForeground() { WriteToTerminal(raise_order()); }

void MorvaApp::SetTitle(const std::string& title) {
  if (screen_) screen_->set_title(title);
}

void MorvaApp::CloseMainWindow(int) {
  ending_.store(true);
  ending_changed_.notify_all();
}

// --- dialogs --------------------------------------------------------------------

void MorvaApp::ShowBox(const std::function<void()>& dialog) {
  // A terminal that has gone shows nothing, and the program is ending.
  if (!screen_ || !input_ || !dialogs_ || screen_->gone()) return;
  std::lock_guard<std::recursive_mutex> one(dialog_mutex_);
  input_->BeginDialog();
  screen_->begin_box();
  try {
    dialog();
  } catch (const std::exception&) {
    // The terminal cannot be written: the box counts as refused.
  }
  try {
    screen_->end_box();
  } catch (const std::exception&) {
  }
  input_->EndDialog();
}

void MorvaApp::ShowMessage(const std::string& text, const std::string& caption) {
  ShowBox([&] { dialogs_->ShowMessage(text, caption); });
}

bool MorvaApp::AskYesNo(const std::string& text, const std::string& caption) {
  bool yes = false;
  ShowBox([&] { yes = dialogs_->AskYesNo(text, caption); });
  return yes;
}

bool MorvaApp::AskPassword(std::string& password) {
  bool ok = false;
  ShowBox([&] { ok = dialogs_->AskPassword(password); });
  return ok;
}

void MorvaApp::ShowReconnectDialog(terminal::session::ReconnectDialog& dialog) {
  ShowBox([&] { dialogs_->ShowReconnect(dialog); });
  if (!dialog.closed()) dialog.Cancel();
}

void MorvaApp::size(int& cols, int& rows) {
  if (!TtyMode::window_size(out_fd_, cols, rows)) {
    cols = core_.screen().screen_cols();
    rows = core_.screen().screen_rows();
  }
}

bool MorvaApp::next_key(TtyKey& key, int timeout_ms) {
  return input_ && input_->NextDialogKey(key, timeout_ms);
}

// --- input ----------------------------------------------------------------------

void MorvaApp::OnEvents(const std::vector<TtyEvent>& events) {
  terminal::session::SessionState& state = core_.state();
  std::string batch;
  for (const TtyEvent& e : events) {
    if (const TtyKey* key = std::get_if<TtyKey>(&e)) {
      const KeyOutcome out = key_message(*key, state.extended_mode.load());
      switch (out.action) {
        case KeyAction::ToggleExtended:
          state.extended_mode.store(!state.extended_mode.load());
          break;
        case KeyAction::PrinterSelection: SelectPrinterFromKeyboard(); break;
        case KeyAction::Send: batch += out.bytes; break;
      }
    } else {
      batch += mouse_message(std::get<TtyMouse>(e), state.extended_mode.load(),
                             state.mouse_report_mode.load());
    }
  }
  terminal::session::TImpThread* reader = core_.reader();
  if (batch.empty() || !connected_.load() || !reader || reader->ended()) return;
  std::lock_guard<std::mutex> g(send_lock_);
  reader->SendToHost(batch);
}

void MorvaApp::SelectPrinterFromKeyboard() {
  if (!display_available()) {
    ShowMessage(kNoDisplay, kProgram);
  } else {
    std::string title;
    starts_->RunPrinterSelection(1, title);
  }
  BringToForeground();
  session_.SetWindowTitle();
}

void MorvaApp::OnResize() {
  int cols = 0, rows = 0;
  if (!TtyMode::window_size(out_fd_, cols, rows)) return;
  bool changed;
  {
    screen::ScreenModel& screen = core_.screen();
    std::lock_guard<screen::ScreenLock> lock(screen.screen_lock());
    changed = cols != screen.screen_cols() || rows != screen.screen_rows();
    if (changed) screen.resize(cols, rows);
  }
  OnRedraw();
  // The host hears of a new size only.
  if (!changed) return;
  const std::string message = resize_message(core_.state().extended_mode.load());
  terminal::session::TImpThread* reader = core_.reader();
  if (message.empty() || !connected_.load() || !reader || reader->ended()) return;
  std::lock_guard<std::mutex> g(send_lock_);
  reader->SendToHost(message);
}

void MorvaApp::OnRedraw() {
  screen::ScreenModel& screen = core_.screen();
  std::lock_guard<screen::ScreenLock> lock(screen.screen_lock());
  screen_->redraw_all();
  screen.EndScrOut();
}

void MorvaApp::OnTerminate() {
  ending_.store(true);
  ending_changed_.notify_all();
  // The interpreter waits for the host: closing the line ends its wait.
  core_.Stop();
  session_.transport().Stop();
  session_.transport().CloseConnection();
  events_.HostRelease();
}

void MorvaApp::OnInputFailure() { ShowMessage(kInputError, terminal::session::kCaptionMorvaError); }

void MorvaApp::WriteToTerminal(const std::string& bytes) {
  try {
    screen_->write(bytes);
  } catch (const std::exception&) {
  }
}

void MorvaApp::PlaySound(terminal::session::SystemSound) {
  try {
    screen_->write("\a");
  } catch (const std::exception&) {
  }
}

// --- the window's placement -----------------------------------------------------

// Asks the terminal for its window's position and size (the input thread
// has ended, so the answer is read here) and stores what it told.
void MorvaApp::SavePlacement() {
  if (!screen_) return;
  try {
    screen_->write(placement_query());
  } catch (const std::exception&) {
    return;
  }
  std::string reply;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kPlacementReplyMs);
  WindowPlacement p;
  while (!parse_placement_reply(reply, p)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd fd{in_fd_, POLLIN, 0};
    if (::poll(&fd, 1, int(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n <= 0) return;
    reply.append(buffer, std::size_t(n));
    if (reply.size() > 4096) return;
  }
  platform::RegIni ini(store_, styles_->settingsKey());
  for (const ::print::style::PlacementValue& v : ::print::style::kPlacementValues)
    ini.WriteInteger(::print::style::kMorvaWindow, v.ident, p.*v.field);
}

}  // namespace terminal::console
