/*
 * Rewrites a report's XML so that one section, the first-page header, holds both the report header
 * and the page header of page 1. It picks the page header that applies to page 1, moves its items
 * down by the report header's height and joins them to a copy of the report header. All changes
 * are made in a deep copy, and a report lacking either header comes back as the same element.
 */
#include "quillon/common/report_header_first.h"

#include <QRegularExpression>

namespace quillon {
namespace {

// A length of the template ("0.5cm", "12pt", "3mm", "1in") in points; 0
// for what is no length.
double Points(const QString& length) {
  // A number without a unit counts as points. "0.5cm" gives 0.5 * 72 / 2.54, about 14.17, while
  // "0,5cm" does not match and gives 0.
  static const QRegularExpression re("^\\s*(-?[0-9]*\\.?[0-9]+)\\s*(pt|cm|mm|in|dm|pi)?\\s*$");
  const auto m = re.match(length);
  if (!m.hasMatch()) return 0;
  const double v = m.captured(1).toDouble();
  const QString unit = m.captured(2);
  if (unit == "cm") return v * 72.0 / 2.54;
  if (unit == "mm") return v * 72.0 / 25.4;
  if (unit == "dm") return v * 720.0 / 2.54;
  if (unit == "in") return v * 72.0;
  if (unit == "pi") return v * 12.0;
  return v;
}

QString Length(double points) { return QString::number(points, 'g', 12) + "pt"; }

QDomElement SectionOfType(const QDomElement& body, const QString& type) {
  for (QDomElement s = body.firstChildElement("report:section"); !s.isNull();
       s = s.nextSiblingElement("report:section"))
    if (s.attribute("report:section-type") == type) return s;
  return {};
}

// Moves every item of `section` down by `points`.
void ShiftItems(QDomElement& section, double points) {
  // Lines carry svg:y1 and svg:y2 instead of svg:y, so all three are tried, and an attribute that
  // is absent is not added.
  for (QDomElement item = section.firstChildElement(); !item.isNull();
       item = item.nextSiblingElement())
    for (const char* attribute : {"svg:y", "svg:y1", "svg:y2"})
      if (item.hasAttribute(attribute))
        item.setAttribute(attribute, Length(Points(item.attribute(attribute)) + points));
}

}  // namespace

QDomElement ReportHeaderFirst(const QDomElement& content) {
  const QDomElement body = content.firstChildElement("report:body");
  const QDomElement reportHeader = SectionOfType(body, "header-report");
  // The page header the engine prints on page 1.
  QString firstType = "header-page-first";
  if (SectionOfType(body, firstType).isNull()) firstType = "header-page-odd";
  if (SectionOfType(body, firstType).isNull()) firstType = "header-page-any";
  if (reportHeader.isNull() || SectionOfType(body, firstType).isNull()) return content;

  // QDomElement is a handle to a shared node, so without the deep clone the edits below would
  // change the caller's template.
  QDomElement copy = content.cloneNode(true).toElement();
  QDomElement copyBody = copy.firstChildElement("report:body");
  QDomElement header = SectionOfType(copyBody, "header-report");
  // Cloned once more because an odd or any-page header must stay in the body for the later pages.
  QDomElement page = SectionOfType(copyBody, firstType).cloneNode(true).toElement();
  // Page 1 gets a header of its own: the report header's items, then the
  // page header's below them.
  const double headerHeight = Points(header.attribute("svg:height"));
  // With a report header of 3cm (85.04pt), an item at 1cm (28.35pt) ends up at about 113.39pt.
  ShiftItems(page, headerHeight);
  QDomElement first = header.cloneNode(true).toElement();
  first.setAttribute("report:section-type", "header-page-first");
  first.setAttribute("svg:height", Length(headerHeight + Points(page.attribute("svg:height"))));
  // appendChild takes the item out of `page`, so the first child is fetched again until none is
  // left. Stepping to the next sibling would follow the item into its new parent.
  for (QDomElement item = page.firstChildElement(); !item.isNull(); item = page.firstChildElement())
    first.appendChild(item);
  // Its items are already in `first`, and leaving it would give the report two first-page headers.
  const QDomElement oldFirst = SectionOfType(copyBody, "header-page-first");
  if (!oldFirst.isNull()) copyBody.removeChild(oldFirst);
  // Takes the place of the report header section, whose items would otherwise be printed a second
  // time.
  copyBody.replaceChild(first, header);
  return copy;
}

}  // namespace quillon
