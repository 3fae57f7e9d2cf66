// glimmer: the splash picture shown while the console terminal connects. It
// runs only while the terminal holds the mutex named as the first argument.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "glimmer/glimmer_args.h"
#include "glimmer/glimmer_form.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  glimmer::GlimmerArgs args;
  if (!glimmer::ParseGlimmerArgs(words, args)) return 0;
  auto watched = std::make_unique<platform::NamedMutex>(args.mutexName);
  if (glimmer::WatchedMutexFree(*watched)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glimmer"));
  try {
    glimmer::TForm1 form(args, std::move(watched));
    QObject::connect(&form, &glimmer::TForm1::programEnded, &app, [] { QCoreApplication::exit(0); });
    form.show();
    app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
  }
  return 0;
}
