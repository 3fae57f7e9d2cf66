// The template file of a print form: a report-engine document inside a root
// element of ours that also names the table that drives the report.
//
//   <quillon-form version="1" main-table="Orders">
//     <report:content ...> ... </report:content>
//   </quillon-form>
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace quillon {

struct FormTemplate {
  QDomDocument document;  // owns `content`
  QDomElement content;    // the "report:content" element
  QString mainTable;      // empty: the first table of the print data
};

// Reads the template; false with the reason in `error` (Russian) when the
// file cannot be read or is no template of ours (a template of the Windows
// report engine among them).
bool LoadFormTemplate(const QString& path, FormTemplate& form, QString& error);
// Writes the template; false with the reason in `error`.
bool SaveFormTemplate(const QString& path, const QDomElement& content, const QString& mainTable, QString& error);
// The template of the empty report: one A4 page with 10 mm margins, nothing
// on it.
FormTemplate EmptyFormTemplate();

}  // namespace quillon
