// Morvex, the GUI terminal: morvex [Morva.ini]
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "terminal/morvex/morvex_app.h"

int main(int argc, char** argv) {
  // The screen is drawn into a plain image: OpenGL would only load its
  // drivers (tens of megabytes). A user's own setting still wins.
  if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  QApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<platform::SettingsStore> store;
  try {
    store = std::make_unique<platform::SettingsStore>();
  } catch (const platform::SettingsStoreError& e) {
    std::fprintf(stderr, "morvex: %s\n", e.what());
    return 1;
  }
  morvex::MorvexApp terminal(*store, args);
  terminal.start();
  const int rc = app.exec();
  terminal.shut_down();
  return rc;
}
