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
#include "platform/info_options.h"

namespace {

constexpr platform::UsageText kUsage = {
    "Использование: glimmer МЬЮТЕКС [СТРОКА1 [СТРОКА2 [СТРОКА3]]]\n"
    "Заставка консольного терминала morva, пока он подключается: видна, пока\n"
    "другой процесс держит МЬЮТЕКС; \"_\" в строках означает пробел. Терминал\n"
    "запускает программу сам.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n",
    "Usage: glimmer MUTEX [LINE1 [LINE2 [LINE3]]]\n"
    "The splash picture of the console terminal morva while it connects: shown\n"
    "while another process holds MUTEX; \"_\" in the lines stands for a blank.\n"
    "The terminal starts the program itself.\n"
    "  --help     this help\n"
    "  --version  the program's version\n"};

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything else, so that --help and --version need neither a mutex nor a
  // display.
  if (platform::AnswerInfoOption(argc, argv, "glimmer", HALDEN_VERSION, kUsage)) return 0;
  // Copied before QApplication exists, because its constructor removes the options it recognises
  // from argc and argv.
  const std::vector<std::string> words(argv + 1, argv + argc);
  glimmer::GlimmerArgs args;
  if (!glimmer::ParseGlimmerArgs(words, args)) return 0;
  auto watched = std::make_unique<platform::NamedMutex>(args.mutexName);
  // A free mutex means that nobody is waiting behind the picture, so the program ends before it
  // opens a window. Otherwise the same handle moves into the form for the later watching.
  if (glimmer::WatchedMutexFree(*watched)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Glimmer"));
  try {
    glimmer::TForm1 form(args, std::move(watched));
    // The form only reports its end; this exit makes app.exec() return. The form, declared after
    // app, is then destroyed while app still lives.
    QObject::connect(&form, &glimmer::TForm1::programEnded, &app,
                     [] { QCoreApplication::exit(0); });
    form.show();
    app.exec();
  } catch (const std::exception& e) {
    // app is declared outside the try block, so a message box can still be shown here.
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
  }
  return 0;
}
