// Fetching a prepared report from the print-form server: GET
// /reports/<name>[?format=F] over HTTP/1.1, up to three tries one second apart, each
// bounded by the time-out; the answer's digest is checked. Blocks, running a
// local event loop so that the window stays drawn.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillon {

struct FetchSettings {
  QString host;
  int port = 0;
  int timeoutSeconds = 600;
  QString report;
  int format = 0;  // index into kReportFormats (0: PDF)
  int tries = 3;
  int retryWaitMs = 1000;
};

struct FetchResult {
  bool ok = false;
  QByteArray pdf;      // the report in the format asked for
  QStringList errors;  // Russian, for the error list
};

FetchResult FetchReport(const FetchSettings& settings);

}  // namespace quillon
