// quillon-client: prints or previews one print form, built here from a
// template and a print-data file, or prepared by a print-form server.
#include <QApplication>
#include <QDir>

#include "quillon/client/main_form.h"
#include "quillon/common/report_job.h"
#include "quillon/common/russian_texts.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = quillon::ClientArgs::Parse(args);
  if (!parsed) return 0;  // arguments 1, 2, 3 and 6 are required: no window
  quillon::ConfigureReportScripts();
  QApplication app(argc, argv);
  quillon::InstallRussianTexts(app);
  QApplication::setApplicationName("Quillon Клиент для сервера печатных форм");
  QApplication::setApplicationDisplayName("Quillon Клиент для сервера печатных форм");
  const std::string folder =
      QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
  quillon::TMainForm form(*parsed, folder);
  form.show();
  return app.exec();
}
