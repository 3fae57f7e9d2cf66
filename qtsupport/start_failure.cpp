/*
 * Standard error is written first, because the modal box returns only after the user has closed
 * it.
 */
#include "qtsupport/start_failure.h"

#include <QMessageBox>
#include <cstdio>

namespace qtsupport {

void ReportStartFailure(const char* program, const QString& caption, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", program, text.toUtf8().constData());
  QMessageBox::critical(nullptr, caption, text);
}

}  // namespace qtsupport
