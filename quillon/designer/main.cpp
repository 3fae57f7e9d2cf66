// quillon-designer: designs the template of one print form against the
// tables and variables of a print-data file and hands every saved template
// to a partner process through the synchronisation file.
#include <QApplication>
#include <QDir>

#include "platform/info_options.h"
#include "platform/paths.h"
#include "quillon/common/report_job.h"
#include "quillon/common/russian_texts.h"
#include "quillon/common/version_file.h"
#include "quillon/designer/designer_args.h"
#include "quillon/designer/designer_session.h"

namespace {

constexpr platform::UsageText kUsage = {
    "Использование: quillon-designer ДАННЫЕ ШАБЛОН ВЕРСИЯ\n"
    "Открывает дизайнер шаблона одной печатной формы по таблицам и переменным\n"
    "файла данных печати и передаёт каждый сохранённый шаблон процессу-партнёру\n"
    "через папку программы; ВЕРСИЯ — версия системы.\n"
    "  --help     эта справка\n"
    "  --version  версия программы\n",
    "Usage: quillon-designer DATA-FILE TEMPLATE VERSION\n"
    "Opens the designer on the template of one print form, against the tables and\n"
    "variables of a print-data file, and hands every saved template to a partner\n"
    "process through the program's folder; VERSION is the version of the system.\n"
    "  --help     this help\n"
    "  --version  the program's version\n"};

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before QApplication exists, so --help and --version work without a display.
  if (platform::AnswerInfoOption(argc, argv, "quillon-designer", quillon::kDesignerVersion, kUsage))
    return 0;
  // Drops the program name: argc 4 leaves three strings, and argc 0 gives an empty range instead
  // of stepping past the end of argv.
  const auto args = quillon::DesignerArgs::Parse(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // The exit code is 0 here too, so a caller can't tell this from a finished design session. *args
  // below relies on this check.
  if (!args) return 0;  // all three arguments are required: no window
  quillon::SetVersionFileFallback(platform::SystemSettingsDir());
  quillon::ConfigureReportScripts();
  QApplication app(argc, argv);
  quillon::InstallRussianTexts(app);
  QApplication::setApplicationName("Quillon Дизайнер шаблонов печатных форм");
  // Closing a window must not end exec(); the session's finished signal, connected below, does
  // that.
  QApplication::setQuitOnLastWindowClosed(false);
  // applicationDirPath() needs the QApplication made above.
  const std::string folder =
      QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
  // Declared after app and so destroyed before it, as widgets must go while QApplication still
  // exists. Connect finished before Start().
  quillon::DesignerSession session(*args, folder);
  QObject::connect(&session, &quillon::DesignerSession::finished, &app, &QApplication::quit);
  session.Start();
  return app.exec();
}
