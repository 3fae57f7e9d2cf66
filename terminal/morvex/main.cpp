// Morvex, the GUI terminal: morvex [Morva.ini]
#include <QApplication>
#include <string>
#include <vector>

#include "platform/info_options.h"
#include "platform/settings_store.h"
#include "qtsupport/quiet_x_errors.h"
#include "qtsupport/start_failure.h"
#include "terminal/morvex/morvex_app.h"
#include "terminal/session/terminal_usage.h"

namespace {

// The help; built before anything else, so that --help needs no display.
platform::UsageText Usage() {
  static const terminal::session::TerminalUsage usage(
      "morvex", "Терминал системы Halden: подключается к хосту, указанному в Morva.ini.\n",
      "Terminal of the Halden system: connects to the host that Morva.ini names.\n");
  return usage.text();
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "Morvex", terminal::session::ProgramIdentity{}.version,
                                 Usage()))
    return 0;
  // The screen is drawn into a plain image: OpenGL would only load its
  // drivers (tens of megabytes). A user's own setting still wins.
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  QApplication app(argc, argv);
  qtsupport::DropHarmlessXErrors();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<platform::SettingsStore> store;
  try {
    store = std::make_unique<platform::SettingsStore>();
  } catch (const platform::SettingsStoreError& e) {
    qtsupport::ReportStartFailure("morvex",
                                  QString::fromUtf8(terminal::session::kCaptionMorvexError),
                                  QString::fromUtf8(e.what()));
    return 1;
  }
  morvex::MorvexApp terminal(*store, args);
  terminal.start();
  const int rc = app.exec();
  terminal.shut_down();
  return terminal.start_failed() ? 1 : rc;
}
