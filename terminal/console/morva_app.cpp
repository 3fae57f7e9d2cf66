/*
 * Runs one console session from taking over the terminal to giving it back. Run switches the
 * terminal's modes, lets session_ start up, and has RunSession interpret the host's stream on the
 * calling thread until it ends; EndRun then undoes the set-up in a fixed order. Meanwhile the
 * input side calls the On... handlers, which turn keys, mouse events and size changes into host
 * messages, or ask for the end. The two sides share the screen model under its screen lock, the
 * connected_ and ending_ flags, and the host connection, where the handlers send under send_lock_.
 */
#include "terminal/console/morva_app.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "platform/process.h"
#include "platform/settings_store.h"
#include "print/cups_printer_device.h"
#include "print/style/print_styles.h"
#include "terminal/console/console_commands.h"
#include "terminal/console/console_messages.h"
#include "terminal/console/console_page_printer.h"
#include "terminal/console/splash.h"
#include "terminal/console/tty_mode.h"
#include "terminal/console/tty_window_placement.h"
#include "terminal/print/host_outputs.h"
#include "terminal/print/program_starts.h"

namespace terminal::console {

namespace {

constexpr char kProgram[] = "Morva";
constexpr char kNoDisplay[] =
    "Нет графического дисплея (переменная DISPLAY не задана): программа выбора принтера "
    "и просмотр печати в этом терминале недоступны.";
constexpr char kInputError[] = "Error 3";
// How long the terminal gets to answer the question for its placement.
constexpr int kPlacementReplyMs = 300;

terminal::session::ProgramIdentity ConsoleIdentity() {
  terminal::session::ProgramIdentity id;
  id.name = kProgram;
  id.version = std::string(::print::style::kConsoleVersion);
  id.errorCaption = terminal::session::kCaptionMorvaError;
  id.sshTunnel = false;
  id.sessionServer = false;
  return id;
}

}  // namespace

// The initialisers depend on the order of the members in the class: core_, events_ and ending_
// come before front_, which is given them here, and front_ comes before session_. Moving a
// declaration would hand out a reference to something not yet constructed.
MorvaApp::MorvaApp(platform::SettingsStore& store, std::vector<std::string> args, int in_fd,
                   int out_fd)
    : store_(store),
      in_fd_(in_fd),
      out_fd_(out_fd),
      core_(80, 25, screen::ScreenFlavour::Console),
      front_(core_, store, ::print::style::SettingsKey(::print::style::kConsoleVersion), events_,
             *this, ending_, in_fd, out_fd),
      session_(front_, std::move(args), ConsoleIdentity()) {
  RegisterConsoleCommands(core_.commands(), events_);
  core_.screen().set_failure_reporter([this](const std::string& caption, const std::string& text) {
    front_.ShowMessage(text, caption);
  });
  printer_ = std::make_unique<::print::CupsPrinterDevice>();
  outputs_ = std::make_unique<terminal::core::TerminalOutputs>(
      store_, front_, *printer_, ::print::TerminalVariant::Console(), kProgram);
  front_.set_apply_print_style([this] { outputs_->styles().ApplyCurrentStyle(true); });
}

// After a normal Run this does nothing, because EndRun has already reset mode_. It matters when
// Run is left by an exception.
MorvaApp::~MorvaApp() { EndRun(); }

// --- the run ------------------------------------------------------------------

int MorvaApp::Run() {
  // The leave sequences are joined in the reverse order of the enter ones: the screen is entered
  // first and left last, with the input reports switched on and off inside it.
  try {
    mode_ = std::make_unique<TtyMode>(
        in_fd_, out_fd_, TtyScreenWriter::enter_sequence() + TtyInputDecoder::start_sequence(),
        TtyInputDecoder::stop_sequence() + TtyScreenWriter::leave_sequence());
  } catch (const std::exception& e) {
    // Written straight to the terminal's private descriptor, since main has already pointed stderr
    // at /dev/null.
    const std::string text = std::string("morva: ") + e.what() + "\n";
    [[maybe_unused]] ssize_t n = ::write(out_fd_, text.data(), text.size());
    return 1;
  }
  int cols = 80, rows = 25;
  TtyMode::window_size(out_fd_, cols, rows);
  core_.screen().resize(cols, rows);
  // Until Morva.ini names the code pages: the locale's. The input is read
  // on this thread meanwhile, for the boxes of start-up.
  front_.MakeTerminalSide(*mode_, terminal::session::SessionSettings());

  // A start that fails (no Morva.ini, no connection) ends with a failure
  // status.
  const bool started = session_.StartUp();
  // An end requested during a successful start-up skips the session but still counts as started,
  // so the exit status is 0.
  if (started && !ending_.requested()) RunSession();
  EndRun();
  return started ? 0 : 1;
}

void MorvaApp::RunSession() {
  MakeOutputs();
  terminal::session::TImpThread& reader =
      core_.Connect(session_.transport(), front_, session_.settings(), this);
  connected_.store(true);
  // OnTerminate may have run after Run's check but before Connect, when there was no reader yet
  // for it to interrupt. Without this second look, Execute could wait for a host that nobody is
  // going to stop.
  if (ending_.requested()) core_.Stop();
  reader.Execute();
  connected_.store(false);
}

void MorvaApp::EndRun() {
  // mode_ marks whether there is anything to undo, so a second call, or one after a failed
  // terminal set-up, returns at once.
  if (!mode_) return;
  ending_.Request();
  // The input has to stop before SavePlacement, which reads the terminal's answer from the same
  // descriptor; a running input thread could take those bytes.
  if (front_.input()) front_.input()->Stop();
  core_.EndSession(session_.transport());
  events_.HostRelease();
  if (outputs_->outputs() && session_.settings().savePos) SavePlacement();
  // The model lets go of its renderer before DropTerminalSide, so later changes to the cells
  // cannot draw through it.
  core_.screen().set_renderer(nullptr);
  mode_->restore();
  front_.DropTerminalSide();
  mode_.reset();
}

void MorvaApp::MakeOutputs() {
  // A font job goes to the preview program's silent print in the printer
  // font's charset.
  auto pages = std::make_unique<ConsolePagePrinter>(
      [this](const std::string& path, const std::string& title) {
        return PrintSilently(path, title);
      },
      [this] {
        // The lock lasts until the charset has been read, so the font is not read while another
        // holder of the lock works on the printer.
        auto lock = outputs_->styles().LockPrinter();
        return int(printer_->Font().charset);
      });
  // The interpreter runs the selection itself; its programs need a display.
  outputs_->Open(
      core_, session_, std::move(pages), [](const std::function<void()>& call) { call(); },
      [this](print::HostOutputsSetup& setup) {
        // The existing hook is copied out before it is replaced, and the wrapper keeps that copy.
        // Fetching it inside the wrapper would find the wrapper itself.
        auto selection = setup.channelHooks().runPrinterSelection;
        setup.SetPrinterSelection([this, selection](const std::string& title) {
          if (display_available()) return selection(title);
          front_.ShowMessage(kNoDisplay, kProgram);
          return 0;
        });
        setup.SetStartPreview([this](const std::string& name) {
          if (!display_available()) {
            front_.ShowMessage(kNoDisplay, kProgram);
            return false;
          }
          return outputs_->starts().StartPreview(name, front_.runMutexName());
        });
      });
}

// The preview program's silent print of a font job's file: no watch, the
// job's title, "1" for silent; it deletes the file once it has read it.
bool MorvaApp::PrintSilently(const std::string& path, const std::string& title) {
  std::vector<std::string> argv = outputs_->starts().PreviewArguments(path, ::print::kNoWatchMutex);
  argv.insert(argv.begin(), outputs_->starts().previewProgram());
  argv.push_back(title);
  argv.push_back("1");
  platform::LaunchOptions options;
  options.noWindow = true;
  platform::LaunchResult result;
  platform::Process::Start(argv, options, result);
  // True means only that the program was started; nothing here waits for the job to be printed.
  return result.started;
}

// --- input ----------------------------------------------------------------------

void MorvaApp::OnEvents(const std::vector<TtyEvent>& events) {
  terminal::session::SessionState& state = core_.state();
  std::string batch;
  for (const TtyEvent& e : events) {
    if (const TtyKey* key = std::get_if<TtyKey>(&e)) {
      // The mode is read afresh for each event, so a toggle affects the events after it in the
      // same batch: Shift+Ctrl+Alt+F1 followed by Ctrl+F1 from plain mode sends "58" and ESC for
      // the second key.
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
  // Input that arrives before the connection or after the reader has ended is dropped, not kept
  // for later.
  if (batch.empty() || !connected_.load() || !reader || reader->ended()) return;
  std::lock_guard<std::mutex> g(send_lock_);
  reader->SendToHost(batch);
}

void MorvaApp::SelectPrinterFromKeyboard() {
  if (!display_available()) {
    front_.ShowMessage(kNoDisplay, kProgram);
  } else {
    std::string title;
    outputs_->starts().RunPrinterSelection(1, title);
  }
  front_.BringToForeground();
  session_.SetWindowTitle();
}

void MorvaApp::OnResize() {
  int cols = 0, rows = 0;
  if (!TtyMode::window_size(out_fd_, cols, rows)) return;
  bool changed;
  {
    screen::ScreenModel& screen = core_.screen();
    // Comparison and resize share one lock, so the interpreter cannot draw between them. The block
    // closes before OnRedraw, which takes the lock itself.
    std::lock_guard<screen::ScreenLock> lock(screen.screen_lock());
    changed = cols != screen.screen_cols() || rows != screen.screen_rows();
    if (changed) screen.resize(cols, rows);
  }
  // Redrawn even when the size turns out to be the same; only the message to the host depends on a
  // change.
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
  // Held over both calls, so that the full redraw and its output are not mixed with the
  // interpreter's drawing.
  std::lock_guard<screen::ScreenLock> lock(screen.screen_lock());
  front_.screen()->redraw_all();
  screen.EndScrOut();
}

void MorvaApp::OnTerminate() {
  // The request is recorded before the line is interrupted, so that RunSession's check after
  // Connect sees it if the interrupt came too early to have an effect.
  ending_.Request();
  // The interpreter waits for the host: closing the line ends its wait.
  core_.InterruptSession(session_.transport());
  // Wakes an input thread waiting for the host's command 51, which may no longer come.
  events_.HostRelease();
}

void MorvaApp::OnInputFailure() {
  front_.ShowMessage(kInputError, terminal::session::kCaptionMorvaError);
}

void MorvaApp::WriteToTerminal(const std::string& bytes) { front_.Write(bytes); }

void MorvaApp::PlaySound(terminal::session::SystemSound) { front_.Write("\a"); }

// --- the window's placement -----------------------------------------------------

// Asks the terminal for its window's position and size (the input thread
// has ended, so the answer is read here) and stores what it told.
void MorvaApp::SavePlacement() {
  if (!front_.screen()) return;
  try {
    front_.screen()->write(placement_query());
  } catch (const std::exception&) {
    return;
  }
  std::string reply;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kPlacementReplyMs);
  WindowPlacement p;
  // The answer may arrive in pieces, so the whole text so far is parsed again after each read. The
  // wait shrinks with it: a piece that comes after 120 ms leaves 180 of the 300 ms for the rest.
  while (!parse_placement_reply(reply, p)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd fd{in_fd_, POLLIN, 0};
    // A timeout and an interrupted poll both go round again; the deadline check above is what ends
    // the loop.
    if (::poll(&fd, 1, int(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n <= 0) return;
    reply.append(buffer, std::size_t(n));
    // Typed keys can land here too, so input that never forms an answer is cut off by size as well
    // as by time.
    if (reply.size() > 4096) return;
  }
  platform::RegIni ini(store_, outputs_->styles().settingsKey());
  for (const ::print::style::PlacementValue& v : ::print::style::kPlacementValues)
    ini.WriteInteger(::print::style::kMorvaWindow, v.ident, p.*v.field);
}

}  // namespace terminal::console
