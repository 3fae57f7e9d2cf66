// x-screenshot FILE.png: saves the whole screen of the X display named by
// DISPLAY as a PNG file (for pictures of the programs under a private X
// server).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x-screenshot FILE.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "x-screenshot: cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
