/*
 * Makes one PDF from a data file and a template inside a process of its own, then reports success
 * through the exit code. Failures, including exceptions, are collected in one list and written to
 * the errors file, which the server sends on to the client.
 */
#include "quillon/server/report_render.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "quillon/common/report_job.h"
#include "quillon/common/report_output.h"

namespace quillon {

int RunRenderChild(int argc, char* argv[]) {
  // Program name, option and four paths; with fewer there may be no errors file to write to.
  if (argc != 6) return 2;
  // Must be set before QApplication is created, which picks the platform then; a value already set
  // is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ConfigureReportScripts();
  QApplication app(argc, argv);
  const QString data = QString::fromLocal8Bit(argv[2]);
  const QString templatePath = QString::fromLocal8Bit(argv[3]);
  const QString output = QString::fromLocal8Bit(argv[4]);
  QFile errorsFile(QString::fromLocal8Bit(argv[5]));
  const QString work = QFileInfo(output).absolutePath() + "/";
  QStringList errors;
  // The data file is read through a link in the private folder, where the
  // description and the row files are made.
  if (QFile::link(data, work + "data.pfd")) {
    try {
      auto job = ReportJob::Prepare({work.toStdString(), work.toStdString(), "data.pfd", "description.ini"},
                                    templatePath);
      if (auto run = job->Render(errors)) {
        if (WriteReportPdf(*run->document(), output)) return 0;
        errors << "Не удается записать PDF";
      }
    } catch (const std::exception& e) {
      errors << QString::fromStdString(e.what());
    }
  } else {
    errors << "Не удается открыть файл данных";
  }
  if (errorsFile.open(QIODevice::WriteOnly)) errorsFile.write(errors.join('\n').toUtf8());
  return 1;
}

}  // namespace quillon
