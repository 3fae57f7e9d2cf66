/*
 * Puts a filter in front of the current Qt message handler; a message it does not drop goes on to
 * that handler.
 */
#include "qtsupport/quiet_x_errors.h"

#include <QString>
#include <QtGlobal>
#include <cstring>

namespace qtsupport {
namespace {

QtMessageHandler previous = nullptr;

bool IsHarmlessXError(const char* category, const QString& message) {
  return category && std::strcmp(category, "qt.qpa.xcb") == 0 &&
         message.contains(QLatin1String("XCB error: 3 (BadWindow)"));
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && IsHarmlessXError(context.category, message)) return;
  if (previous) previous(type, context, message);
}

}  // namespace

void DropHarmlessXErrors() {
  static bool installed = false;
  // A second installation would save Filter as its own predecessor, and it would call itself
  // without end.
  if (installed) return;
  installed = true;
  previous = qInstallMessageHandler(Filter);
}

}  // namespace qtsupport
