// The page a template part is laid out on (its report:page-style element):
// read as a page layout, and changed for a page setup.
//
// The engine breaks a landscape page at the height of the portrait one, so
// that the lower rows run off the page. A landscape page is therefore
// written as an upright page of the turned paper's size, which the engine
// lays out and prints as it should.
#pragma once

#include <QDomElement>
#include <QPageLayout>

namespace quillon {

QPageLayout PageLayoutOf(const QDomElement& content);
// Writes paper, orientation and margins (in millimetres) into the part.
void SetPageStyle(QDomElement content, const QPageLayout& layout);
// Rewrites a landscape page as described above; other pages stay.
void UprightLandscapePage(const QDomElement& content);

}  // namespace quillon
