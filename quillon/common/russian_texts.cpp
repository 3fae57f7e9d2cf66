/*
 * Installs the Russian catalogs of Qt and the KDE report libraries into the application; one that
 * does not load is skipped.
 */
#include "quillon/common/russian_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quillon {

void InstallRussianTexts(QCoreApplication& app) {
  struct Catalog {
    const char* name;
    QString folder;
  };
  const QString qt = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
  const QString kde = QStringLiteral("/usr/share/locale/ru/LC_MESSAGES");
  for (const Catalog& c : {Catalog{"qtbase_ru", qt}, Catalog{"kreport_qt", kde}, Catalog{"kpropertywidgets_qt", kde},
                           Catalog{"kpropertycore_qt", kde}}) {
    // The application owns the translator, which must outlive this function because Qt keeps only
    // a pointer to it.
    auto* translator = new QTranslator(&app);
    if (translator->load(QString::fromLatin1(c.name), c.folder)) QCoreApplication::installTranslator(translator);
    else delete translator;
  }
}

}  // namespace quillon
