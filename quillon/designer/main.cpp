// quillon-designer: designs the template of one print form against the
// tables and variables of a print-data file and hands every saved template
// to a partner process through the synchronisation file.
#include <QApplication>
#include <QDir>

#include "quillon/common/report_job.h"
#include "quillon/common/russian_texts.h"
#include "quillon/designer/designer_session.h"

int main(int argc, char* argv[]) {
  const auto args = quillon::DesignerArgs::Parse(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!args) return 0;  // all three arguments are required: no window
  quillon::ConfigureReportScripts();
  QApplication app(argc, argv);
  quillon::InstallRussianTexts(app);
  QApplication::setApplicationName("Quillon Дизайнер шаблонов печатных форм");
  QApplication::setQuitOnLastWindowClosed(false);
  const std::string folder =
      QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
  quillon::DesignerSession session(*args, folder);
  QObject::connect(&session, &quillon::DesignerSession::finished, &app, &QApplication::quit);
  session.Start();
  return app.exec();
}
