#include "quillon/common/russian_texts.h"

#include <QCoreApplication>
#include <QTranslator>

#include "qtsupport/qt_translations.h"

namespace quillon {

void InstallRussianTexts(QCoreApplication& app) {
  // Qt's own dialogs, as in every program of the suite.
  qtsupport::InstallQtTranslations();
  // The report engine's designer and property editor.
  const QString kde = QStringLiteral("/usr/share/locale/ru/LC_MESSAGES");
  for (const char* name : {"kreport_qt", "kpropertywidgets_qt", "kpropertycore_qt"}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QString::fromLatin1(name), kde))
      QCoreApplication::installTranslator(translator);
    else
      delete translator;
  }
}

}  // namespace quillon
