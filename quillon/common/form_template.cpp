/*
 * Reads, builds and writes the XML of print-form templates. LoadFormTemplate parses a file into a
 * FormTemplate whose elements point into its own document, and EmptyFormTemplate builds the same
 * structure without a file. FormTemplateText goes the other way, from a list of parts such as
 * Parts() returns to the text that WriteFormTemplate saves. The first part sits directly under the
 * root and each further one in its own wrapper element, and both directions must agree on that.
 */
#include "quillon/common/form_template.h"

#include <QFile>
#include <QSaveFile>

namespace quillon {
namespace {

const char kRoot[] = "quillon-form";
const char kMainTable[] = "main-table";
const char kContent[] = "report:content";
const char kPart[] = "quillon-part";

const char kEmptyContent[] =
    "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
    "<report:title>Quillon</report:title>"
    "<report:grid report:grid-divisions=\"4\" report:grid-snap=\"1\" report:page-unit=\"mm\" "
    "report:grid-visible=\"1\"/>"
    "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"10mm\" "
    "fo:margin-top=\"10mm\" "
    "fo:margin-left=\"10mm\" fo:margin-right=\"10mm\" "
    "report:page-size=\"A4\">predefined</report:page-style>"
    "<report:body><report:detail/></report:body></report:content>";

}  // namespace

// The form is filled step by step, so after a false return it may hold the new bytes and document
// beside older parts. Use it only after true.
bool LoadFormTemplate(const QString& path, FormTemplate& form, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Не удается открыть шаблон \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  form.bytes = file.readAll();
  QString parseError;
  int line = 0;
  int column = 0;
  // Namespace processing is off, so tag and attribute names keep their prefixes. The lookups by
  // "report:content" and "report:item-data-source" depend on this.
  if (!form.document.setContent(form.bytes, false, &parseError, &line, &column)) {
    error = QStringLiteral("Шаблон \"%1\" повреждён: строка %2, столбец %3: %4")
                .arg(path)
                .arg(line)
                .arg(column)
                .arg(parseError);
    return false;
  }
  const QDomElement root = form.document.documentElement();
  const QDomElement content = root.firstChildElement(kContent);
  if (root.tagName() != kRoot || content.isNull()) {
    error = QStringLiteral(
                "Шаблон \"%1\" не читается: корневой элемент <%2> вместо <%3> "
                "(шаблоны для Windows не поддерживаются)")
                .arg(path, root.tagName(), kRoot);
    return false;
  }
  form.content = content;
  form.mainTable = root.attribute(kMainTable);
  // Parts are appended below, so a form that is loaded a second time must first lose its old ones.
  form.moreParts.clear();
  for (QDomElement part = root.firstChildElement(kPart); !part.isNull();
       part = part.nextSiblingElement(kPart)) {
    const QDomElement partContent = part.firstChildElement(kContent);
    if (partContent.isNull()) {
      error = QStringLiteral("Шаблон \"%1\": часть без отчёта").arg(path);
      return false;
    }
    form.moreParts.push_back({partContent, part.attribute(kMainTable)});
  }
  return true;
}

QVector<FormPart> FormTemplate::Parts() const {
  // The first part leads, the order FormTemplateText expects.
  QVector<FormPart> parts{{content, mainTable}};
  parts += moreParts;
  return parts;
}

QByteArray FormTemplateText(const QVector<FormPart>& parts) {
  QDomDocument doc;
  doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
  QDomElement root = doc.createElement(kRoot);
  root.setAttribute("version", 1);
  for (int i = 0; i < parts.size(); ++i) {
    if (i == 0) {
      root.setAttribute(kMainTable, parts[i].mainTable);
      // The parts belong to other documents. A deep import copies them, while appending the
      // elements themselves would take them out of their own trees.
      root.appendChild(doc.importNode(parts[i].content, true));
      continue;
    }
    QDomElement e = doc.createElement(kPart);
    e.setAttribute(kMainTable, parts[i].mainTable);
    e.appendChild(doc.importNode(parts[i].content, true));
    root.appendChild(e);
  }
  doc.appendChild(root);
  return doc.toByteArray(1);
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
// short write leaves an existing template as it was.
bool WriteFormTemplate(const QString& path, const QByteArray& text, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    error = QStringLiteral("Не удается записать шаблон \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QList<QDomElement> ExpressionItems(const QDomElement& content) {
  QList<QDomElement> items;
  // The queue walks the tree breadth first, so shallower items come before deeper ones whatever
  // their order in the file. The content element itself is tested too. A source such as
  // "=constants.PageNumber()" is taken, a plain column name is not.
  QList<QDomElement> pending{content};
  while (!pending.isEmpty()) {
    const QDomElement e = pending.takeFirst();
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
      pending << c;
    if (e.attribute("report:item-data-source").startsWith('=')) items << e;
  }
  return items;
}

FormTemplate EmptyFormTemplate() {
  FormTemplate form;
  QDomDocument content;
  content.setContent(QByteArray(kEmptyContent), false);
  QDomElement root = form.document.createElement(kRoot);
  root.appendChild(form.document.importNode(content.documentElement(), true));
  form.document.appendChild(root);
  // Taken from the imported copy, so that content belongs to form.document; edits to the local
  // document's element would not reach the form. bytes and mainTable stay empty.
  form.content = root.firstChildElement(kContent);
  return form;
}

}  // namespace quillon
