// Qt's font dialog opened on a font as it is drawn. A stored face such as
// "Courier New" may be an alias that fontconfig resolves, and the dialog
// lists only the families that exist; with Qt's texts translated it also
// looks the style up by its translated name, misses it and takes the first
// style of the list (bold italic). Opened on the drawn family and the
// style's own name, OK without a change gives the font back unchanged.
#pragma once

#include <QFont>
#include <QFontDialog>

class QWidget;

namespace qtsupport {

QFont ChooseFont(bool* ok, const QFont& initial, QWidget* parent,
                 QFontDialog::FontDialogOptions options = {});

}  // namespace qtsupport
