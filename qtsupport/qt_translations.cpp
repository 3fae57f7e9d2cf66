/*
 * Installs Qt's Russian texts once and remembers the translator in a function-local static.
 */
#include "qtsupport/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qtsupport {

bool InstallQtTranslations() {
  static QTranslator* installed = nullptr;
  if (installed) return true;
  // The application becomes the parent and deletes the translator at its own end.
  auto* texts = new QTranslator(QCoreApplication::instance());
  if (!texts->load(QStringLiteral("qtbase_ru"),
                   QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
    // `installed` stays null after a failed load, so a later call tries again.
    delete texts;
    return false;
  }
  QCoreApplication::installTranslator(texts);
  installed = texts;
  return true;
}

}  // namespace qtsupport
