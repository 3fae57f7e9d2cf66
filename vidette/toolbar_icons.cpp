/*
 * Maps an image number to an icon from the desktop theme, holding one normal and one disabled
 * picture. The theme is settled once, before the first lookup, and a number without a picture
 * gives a null icon.
 */
#include "vidette/toolbar_icons.h"

#include <QDir>
#include <QFileInfo>

namespace vidette {
namespace {

// Without a desktop session Qt knows no theme; Adwaita is the Debian default.
void EnsureIconTheme() {
  // Set before the search, so a search that finds nothing is not repeated.
  static bool done = false;
  if (done) return;
  done = true;
  const QString theme = QIcon::themeName();
  // hicolor is the bare fallback theme, so it counts as none.
  if (!theme.isEmpty() && theme != QLatin1String("hicolor")) return;
  for (const QString& dir : QIcon::themeSearchPaths())
    if (QFileInfo::exists(dir + QStringLiteral("/Adwaita/index.theme"))) {
      QIcon::setThemeName(QStringLiteral("Adwaita"));
      return;
    }
}

}  // namespace

QIcon ToolbarIcon(int image) {
  EnsureIconTheme();
  // The empty name at 2 keeps later entries at their numbers.
  static const char* const kNames[] = {"document-print",     "printer",      "",
                                       "zoom-fit-best",      "go-previous",  "go-next",
                                       "preferences-system", "help-browser", "x-office-document",
                                       "document-save"};
  // The 10 must match the length of kNames.
  if (image < 0 || image >= 10 || !*kNames[image]) return {};
  // Every picture at 32 x 32, whatever sizes the theme has.
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(kNames[image]));
  if (themed.isNull()) return {};
  QIcon icon;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
    // The result can be smaller than requested: 24 x 24 is scaled up to 32 x 32.
    const QPixmap p = themed.pixmap(QSize(32, 32), mode);
    icon.addPixmap(p.size() == QSize(32, 32)
                       ? p
                       : p.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                   mode);
  }
  return icon;
}

}  // namespace vidette
