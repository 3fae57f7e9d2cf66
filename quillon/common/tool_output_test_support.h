// Runs a command-line tool (pdftotext, pdfinfo, unzip, unrtf) for a test and
// returns its standard output as UTF-8.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillon::testing {

inline QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C.UTF-8");  // tools write UTF-8, whatever the test's locale
  p.setProcessEnvironment(env);
  p.start(tool, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace quillon::testing
