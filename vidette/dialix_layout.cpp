#include "vidette/dialix_layout.h"

#include <algorithm>

namespace vidette {

using namespace dialix;

DialixLayout ComputeDialixLayout(const DialixMeasures& m) {
  DialixLayout l;
  const int widestText = std::max(1, m.desktopWidth / 5 * 2);
  const int tallestBox = m.screenHeight / 2;
  l.pictureWidth = m.picture ? kPictureColumn : 0;
  l.buttonPanelHeight = kButtonPanel;

  // Height: one text line more per CR, or per widest text the message needs.
  const int lines = std::max(m.crCount, (m.textWidth - widestText) / widestText);
  l.clientHeight = kInitialClientHeight + std::max(0, lines) * m.lineHeight;
  if (l.clientHeight > tallestBox) {
    l.memoMode = true;
    l.clientHeight = tallestBox;
  }

  // Width: the text up to the widest text, or the row of buttons.
  const int t = std::min(m.textWidth, widestText);
  l.buttonWidth = m.fixedButtonWidth >= 1 ? m.fixedButtonWidth : m.widestCaption + kAutoButtonExtra;
  l.buttonWidth = std::max(l.buttonWidth, kMinButtonWidth);
  const int answers = std::max(1, m.answerCount);
  l.rowWidth = (l.buttonWidth + kButtonGap) * answers + kRowMargin + kRowMargin - kButtonGap;
  if (l.rowWidth > widestText) {
    l.listMode = true;
    l.buttonPanelHeight += kListExtraHeight;
    l.clientHeight += kListExtraHeight;
    l.rowWidth = std::max(t, kMinListWidth);
  }
  const int fixedColumns = kLeftPanel + l.pictureWidth + kRightPanel;
  l.clientWidth = std::max(l.rowWidth, t) + fixedColumns;

  if (!l.listMode) {
    // The row is centred in what the text leaves beside it.
    const int s = (l.clientWidth - (l.rowWidth + fixedColumns)) / 2 + kRowMargin;
    for (int i = 0; i < answers; ++i) l.buttonLefts.push_back(s + (l.buttonWidth + kButtonGap) * i);
  }
  return l;
}

}  // namespace vidette
