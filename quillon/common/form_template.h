// The template file of a print form: a report-engine document inside a root
// element of ours that also names the table that drives the report.
//
//   <quillon-form version="1" main-table="Orders">
//     <report:content ...> ... </report:content>
//     <quillon-part main-table="Payments">       (any number, optional)
//       <report:content ...> ... </report:content>
//     </quillon-part>
//   </quillon-form>
//
// Each part is a report of its own over its main table; their pages follow
// one another in one document.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVector>

namespace quillon {

struct FormPart {
  QDomElement content;  // a "report:content" element
  QString mainTable;    // empty: the first table of the print data
};

struct FormTemplate {
  QByteArray bytes;       // the file as it was read
  QDomDocument document;  // owns every element
  QDomElement content;    // the first part, the one the designer edits
  QString mainTable;
  QVector<FormPart> moreParts;

  QVector<FormPart> Parts() const;
};

// Reads the template; false with the reason in `error` (Russian) when the
// file cannot be read or is no template of ours (a template of the Windows
// report engine among them).
bool LoadFormTemplate(const QString& path, FormTemplate& form, QString& error);
// The text of a template file of these parts (the first one first).
QByteArray FormTemplateText(const QVector<FormPart>& parts);
// Writes the template file's text; false with the reason in `error`.
bool WriteFormTemplate(const QString& path, const QByteArray& text, QString& error);
// The items of a report whose data source is an expression ("=...").
QList<QDomElement> ExpressionItems(const QDomElement& content);
// The template of the empty report: one A4 page with 10 mm margins, nothing
// on it.
FormTemplate EmptyFormTemplate();

}  // namespace quillon
