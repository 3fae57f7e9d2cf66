// The report header first on page 1, then the page header, as report
// designers expect (the engine prints the page header first): a copy of a
// report whose page 1 has a header of its own made of the report header's
// items with the page-1 header's items below them; the report as it is
// when it lacks either.
#pragma once

#include <QDomElement>

namespace quillon {

QDomElement ReportHeaderFirst(const QDomElement& content);

}  // namespace quillon
