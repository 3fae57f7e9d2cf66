/*
 * Translates between a part's page-style element and a QPageLayout. A landscape page is stored as
 * portrait with the width above the height; SetPageStyle writes that form and PageLayoutOf
 * recognizes it again, so the two must change together. UprightLandscapePage runs one after the
 * other.
 */
#include "quillon/common/page_style.h"

#include <KReportDocument>
#include <KReportPageSize>
#include <QRectF>
#include <QSize>

namespace quillon {
namespace {

const char kStyle[] = "report:page-style";

// The kind is the element's text, so old children go first; otherwise the two words would run
// together.
void SetKind(QDomElement& style, const QString& kind) {
  while (!style.firstChild().isNull()) style.removeChild(style.firstChild());
  style.appendChild(style.ownerDocument().createTextNode(kind));
}

}  // namespace

QPageLayout PageLayoutOf(const QDomElement& content) {
  QPageLayout layout = KReportDocument(content).pageLayout();
  // An upright page of a turned known paper reads as that paper in landscape.
  const QSizeF paper = layout.fullRect(QPageLayout::Point).size();
  if (layout.orientation() == QPageLayout::Portrait && paper.width() > paper.height()) {
    // For example, 842 x 595 points are swapped to 595 x 842 and match A4. FuzzyMatch allows for
    // sizes rounded to whole points; a paper without a match keeps its wide portrait form.
    const QPageSize turned(QSize(qRound(paper.height()), qRound(paper.width())), QString(),
                           QPageSize::FuzzyMatch);
    if (turned.id() != QPageSize::Custom) {
      // Set again last, so the turned layout carries the margins read from the part.
      const QMarginsF margins = layout.margins();
      layout.setPageSize(turned);
      layout.setOrientation(QPageLayout::Landscape);
      layout.setMargins(margins);
    }
  }
  return layout;
}

// QDomElement is a handle to a shared node, so changes through this copy reach the caller's
// document.
void SetPageStyle(QDomElement content, const QPageLayout& layout) {
  QDomElement style = content.firstChildElement(kStyle);
  if (style.isNull()) {
    style = content.ownerDocument().createElement(kStyle);
    content.insertBefore(style, content.firstChildElement("report:body"));
  }
  const QString key = KReportPageSize::pageSizeKey(layout.pageSize().id());
  if (layout.orientation() == QPageLayout::Landscape ||
      layout.pageSize().id() == QPageSize::Custom || key.isEmpty()) {
    // The paper as it lies, in whole points.
    const QSizeF paper = layout.fullRect(QPageLayout::Point).size();
    SetKind(style, "custom");
    // Each branch drops the other kind's attributes, so that no stale size stays beside the new
    // one.
    style.removeAttribute("report:page-size");
    style.setAttribute("report:custom-page-width", QString::number(qRound(paper.width())));
    style.setAttribute("report:custom-page-height", QString::number(qRound(paper.height())));
  } else {
    SetKind(style, "predefined");
    style.removeAttribute("report:custom-page-width");
    style.removeAttribute("report:custom-page-height");
    style.setAttribute("report:page-size", key);
  }
  // The width and height above already include the turn.
  style.setAttribute("report:print-orientation", "portrait");
  const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  const auto mm = [](double value) { return QString::number(value, 'f', 2) + "mm"; };
  style.setAttribute("fo:margin-top", mm(margins.top()));
  style.setAttribute("fo:margin-bottom", mm(margins.bottom()));
  style.setAttribute("fo:margin-left", mm(margins.left()));
  style.setAttribute("fo:margin-right", mm(margins.right()));
}

void UprightLandscapePage(const QDomElement& content) {
  const QPageLayout layout = PageLayoutOf(content);
  if (layout.orientation() == QPageLayout::Landscape) SetPageStyle(content, layout);
}

}  // namespace quillon
