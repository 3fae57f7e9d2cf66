// quillon-client: prints or previews one print form, built here from a
// template and a print-data file, or prepared by a print-form server.
#include <QApplication>
#include <QDir>

#include "platform/info_options.h"
#include "platform/paths.h"
#include "quillon/client/client_args.h"
#include "quillon/client/main_form.h"
#include "quillon/common/report_job.h"
#include "quillon/common/russian_texts.h"
#include "quillon/common/version_file.h"

namespace {

// The same help twice, Russian first and then English; a change to the arguments has to be made in
// both.
constexpr platform::UsageText kUsage = {
    "Использование: quillon-client ХОСТ ПОРТ ОТЧЁТ ПЕЧАТЬ [ОЖИДАНИЕ] ВЕРСИЯ [РЕЖИМ]\n"
    "               quillon-client ДАННЫЕ ШАБЛОН ЗАГОЛОВОК ПЕЧАТЬ \"\" ВЕРСИЯ 1 ОПИСАНИЕ\n"
    "Печатает или показывает одну печатную форму: готовую с сервера печатных\n"
    "форм или построенную здесь по шаблону и файлу данных печати (седьмой\n"
    "аргумент \"1\"). ПЕЧАТЬ \"0\" — печать, иначе просмотр; ОЖИДАНИЕ в секундах\n"
    "(по умолчанию 600); ВЕРСИЯ — версия системы.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n",
    "Usage: quillon-client HOST PORT REPORT PRINT [TIMEOUT] VERSION [MODE]\n"
    "       quillon-client DATA-FILE TEMPLATE CAPTION PRINT \"\" VERSION 1 DESCRIPTION-FILE\n"
    "Prints or previews one print form: prepared by a print-form server, or built\n"
    "here from a template and a print-data file (seventh argument \"1\"). PRINT\n"
    "\"0\" prints, anything else previews; TIMEOUT in seconds (600 by default);\n"
    "VERSION is the version of the system.\n"
    "  --help     this help\n"
    "  --version  the program's version\n"};

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before QApplication is created, so --help and --version work without a display.
  if (platform::AnswerInfoOption(argc, argv, "quillon-client", quillon::kClientVersion, kUsage))
    return 0;
  // Drops the program name, so args[0] is the first real argument. With argc 0 the range starts at
  // argv + 0 and is empty; starting at argv + 1 it would begin past its own end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = quillon::ClientArgs::Parse(args);
  if (!parsed) return 0;  // arguments 1, 2, 3 and 6 are required: no window
  quillon::SetVersionFileFallback(platform::SystemSettingsDir());
  quillon::ConfigureReportScripts();
  QApplication app(argc, argv);
  quillon::InstallRussianTexts(app);
  // FormActivate takes the title of its version message from this name.
  QApplication::setApplicationName("Quillon Клиент для сервера печатных форм");
  QApplication::setApplicationDisplayName("Quillon Клиент для сервера печатных форм");
  // applicationDirPath() needs the application object, so this comes after `app`. The form joins
  // folder and file name by plain concatenation, hence the final slash: "/opt/q" + "/" + "a.dat".
  const std::string folder =
      QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
  // show() merely schedules the form's work, which starts once exec() runs the event loop; closing
  // the last window ends exec(). Being declared after `app`, the form is destroyed before it.
  quillon::TMainForm form(*parsed, folder);
  form.show();
  return app.exec();
}
