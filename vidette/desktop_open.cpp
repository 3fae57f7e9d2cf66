/*
 * Looks up xdg-mime and xdg-open, asks the first which application handles the type, and starts
 * the second on the path, detached, once there is an answer. An empty result means that it was
 * started.
 */
#include "vidette/desktop_open.h"

#include <QProcess>
#include <QStandardPaths>

namespace vidette {

QString OpenWithDesktop(const QString& path, const QString& mimeType, const QString& noApplication) {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgMime.isEmpty() || xdgOpen.isEmpty())
    return QStringLiteral("Не удалось открыть файл %1: не установлены программы xdg-open и "
                          "xdg-mime (пакет xdg-utils).")
        .arg(path);
  QProcess query;
  query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
  // A failed start, ten seconds without an end and empty output lead alike to noApplication.
  const bool answered = query.waitForFinished(10000);
  const QString application = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
  if (!answered || application.isEmpty()) return noApplication;
  if (!QProcess::startDetached(xdgOpen, {path}))
    return QStringLiteral("Не удалось запустить xdg-open для файла %1.").arg(path);
  return {};
}

}  // namespace vidette
