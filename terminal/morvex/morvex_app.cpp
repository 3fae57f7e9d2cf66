#include "terminal/morvex/morvex_app.h"

#include <QApplication>

#include "platform/settings_store.h"
#include "print/qt/qt_page_printer.h"
#include "print/qt/qt_printer_device.h"
#include "print/style/print_styles.h"
#include "qtsupport/qt_translations.h"
#include "terminal/gui/sound_driver.h"
#include "terminal/print/front_end_style_ui.h"
#include "terminal/print/program_starts.h"

namespace morvex {

using terminal::screen::TFConsol;

MorvexApp::MorvexApp(platform::SettingsStore& store, std::vector<std::string> args)
    : store_(store),
      window_(store, core_.screen()),
      pictures_(window_),
      front_(window_),
      sounds_([] { QApplication::beep(); },
              terminal::screen::choose_sound_driver(terminal::screen::system_sound_places())),
      session_(front_, std::move(args)) {
  // Qt's own texts (the close question's buttons, the font, print and file
  // dialogs) in Russian, as the window's own.
  qtsupport::InstallQtTranslations();
  window_.set_session(this);
  terminal::session::RegisterPictureCommands(core_.commands(), pictures_);
  printer_ = std::make_unique<::print::QtPrinterDevice>();
  outputs_ = std::make_unique<terminal::core::TerminalOutputs>(
      store_, front_, *printer_, ::print::TerminalVariant::Gui(), "Morvex");
  // A copy of an older version's settings brings its screen font and
  // window placement along.
  terminal::print::FrontEndStyleUi& styleUi = outputs_->styleUi();
  styleUi.screenFont = [this](const std::string& face, long size, long) {
    window_.set_screen_font(QFont(QString::fromStdString(face), size > 0 ? int(size) : 10));
  };
  styleUi.placement = [this] { return window_.placement(); };
  styleUi.applyPlacement = [this](const ::print::style::WindowPlacement& p) {
    window_.apply_placement(p);
  };
  front_.set_apply_print_style([this] { outputs_->styles().ApplyCurrentStyle(true); });
  // After a reconnect the host is no longer busy and every output closes.
  session_.transport().SetAfterReconnect([this] { outputs_->CloseAll(core_); });
}

// A job the host left open is ended as after a reconnect: a font job goes
// to its queue with what the host sent (a begun document cannot be taken
// back), a raw job is dropped, a preview file is deleted. Font printing must end on the reader
// thread, which began it: the painter's fonts belong to that thread and go when it ends.
void MorvexApp::SessionEnding() { outputs_->CloseAll(core_); }

MorvexApp::~MorvexApp() {
  shut_down();
  window_.set_session(nullptr);
}

void MorvexApp::start() {
  window_.set_first_show([this] { StartUp(); });
  window_.show();
}

void MorvexApp::StartUp() {
  if (!session_.StartUp()) {
    start_failed_ = true;
    return;
  }
  {
    terminal::screen::ScreenModel& screen = core_.screen();
    std::lock_guard<terminal::screen::ScreenLock> lock(screen.screen_lock());
    screen.clear_screen(screen.screen_rows() - 1, screen.current_attr());
  }
  MakeOutputs();
  core_.Connect(session_.transport(), front_, session_.settings(), this).Start();
}

void MorvexApp::MakeOutputs() {
  outputs_->Open(core_, session_,
                 std::make_unique<::print::QtPagePrinter>(*printer_, outputs_->styles()),
                 [this](const std::function<void()>& call) {
                   if (core_.reader()) core_.reader()->RunOnWindowThread(call);
                 });
}

void MorvexApp::shut_down() {
  ending_ = true;
  front_.window_thread().shut_down();
  if (core_.reader()) core_.EndSession(session_.transport());
}

void MorvexApp::send_event(const std::string& bytes) {
  if (!core_.reader() || core_.reader()->ended()) return;
  core_.reader()->WaitWhileHostBusy();
  core_.reader()->SendToHost(bytes);
}

void MorvexApp::set_flush_suppressed(bool on) {
  if (core_.reader()) core_.reader()->FlushSuppressed = on;
}

bool MorvexApp::drawing_held() const {
  return core_.state().DisplayFrozen.load() ||
         (core_.reader() && core_.reader()->FlushSuppressed.load());
}

void MorvexApp::run_printer_selection() {
  std::string title;
  outputs_->starts().RunPrinterSelection(1, title);
}

void MorvexApp::window_closing() {
  ending_ = true;
  if (core_.reader()) core_.reader()->RequestStop();
}

void MorvexApp::SetEmulationItemEnabled(bool enabled) {
  front_.window_thread().post([this, enabled] { window_.set_emulation_item_enabled(enabled); });
}

void MorvexApp::PlaySound(terminal::session::SystemSound sound) {
  front_.window_thread().post([this, sound] { sounds_.play(static_cast<int>(sound)); });
}

void MorvexApp::ProcessEvents() { QApplication::processEvents(); }

}  // namespace morvex
