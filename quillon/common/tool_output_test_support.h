// Runs a command-line tool (pdftotext, pdfinfo, unzip, unrtf) for a test and
// returns its standard output as UTF-8; reads a workbook's cells.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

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

// Every cell of the first sheet as "A1=n:7.5" / "B2=s:007", read by a
// spreadsheet library of its own (which refuses an invalid workbook).
inline QStringList XlsxCells(const std::string& path) {
  const QString script =
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
      "for row in ws.iter_rows():\n"
      "  for c in row:\n"
      "    if c.value is None: continue\n"
      "    v = c.value\n"
      "    if c.data_type == 'n': v = ('%.15g' % v)\n"
      "    print('%s=%s:%s' % (c.coordinate, c.data_type, v))\n";
  return RunTool("/usr/bin/python3", {"-c", script, QString::fromStdString(path)})
      .split('\n', Qt::SkipEmptyParts);
}

}  // namespace quillon::testing
