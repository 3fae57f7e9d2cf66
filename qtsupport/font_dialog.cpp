/*
 * Opens Qt's font dialog on the family and style name that QFontInfo reports for the initial font.
 */
#include "qtsupport/font_dialog.h"

#include <QFontInfo>

namespace qtsupport {

QFont ChooseFont(bool* ok, const QFont& initial, QWidget* parent,
                 QFontDialog::FontDialogOptions options) {
  const QFontInfo drawn(initial);
  // The copy keeps the size and the other attributes of `initial`; only family and style name are
  // replaced.
  QFont current = initial;
  current.setFamily(drawn.family());
  current.setStyleName(drawn.styleName());
  return QFontDialog::getFont(ok, current, parent, QString(), options);
}

}  // namespace qtsupport
