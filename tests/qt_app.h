// The one Qt application object of a test binary, made on first use (the
// platform comes from QT_QPA_PLATFORM, offscreen for most tests).
#pragma once

#include <QApplication>

namespace tests {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "halden-test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

}  // namespace tests
