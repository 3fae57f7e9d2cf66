/*
 * Links the expressions of a report template with the data source that answers them. TotalsUsed
 * and GroupColumns read the template's XML, to learn which totals and group columns it names. At
 * run time the script text from Functions() defines plain functions that forward to a TotalsScript
 * object known to the engine as kName; its methods pass the call on to source_ or to the display
 * formatters.
 */
#include "quillon/common/totals_script.h"

#include <QRegularExpression>

#include "quillon/common/display_format.h"
#include "quillon/common/form_template.h"
#include "quillon/common/print_data_source.h"

namespace quillon {

QVector<TotalUse> TotalsUsed(const QDomElement& content) {
  // Groups 2 and 4 hold the opening quotes, so a name ends at the same kind of quote. For
  // sum('Amount', "page") group 1 is sum, 3 is Amount and 5 is page; without a scope group 5 is
  // empty. A call whose field is not a quoted literal does not match.
  static const QRegularExpression call(
      "\\b(sum|count|avg|min|max|running)\\s*\\(\\s*([\"'])(.*?)\\2\\s*(?:,\\s*([\"'])(.*?)\\4\\s*)"
      "?\\)");
  QVector<TotalUse> uses;
  for (const QDomElement& e : ExpressionItems(content)) {
    const QString source = e.attribute("report:item-data-source");
    for (auto it = call.globalMatch(source); it.hasNext();) {
      const auto m = it.next();
      const bool running = m.captured(1) == "running";
      uses.push_back({running ? "sum" : m.captured(1), m.captured(3),
                      running ? "running" : m.captured(5), e.attribute("report:name"), source});
    }
  }
  return uses;
}

QStringList GroupColumns(const QDomElement& content) {
  QStringList columns;
  // Elements come in document order, so an enclosing group precedes the groups nested in it.
  const QDomNodeList groups = content.elementsByTagName("report:group");
  for (int i = 0; i < groups.size(); ++i)
    columns << groups.at(i).toElement().attribute("report:group-column");
  return columns;
}

QString TotalsScript::Functions() {
  const QString o = kName;
  QString script;
  // An omitted scope must become "" here, since String(undefined) would pass on the text
  // "undefined".
  for (const char* f : {"sum", "count", "avg", "min", "max"})
    script += QString(
                  "function %1(f, s) { return %2.total(\"%1\", String(f), s === undefined ? \"\" : "
                  "String(s)); }\n")
                  .arg(f, o);
  script +=
      QString("function running(f) { return %1.total(\"sum\", String(f), \"running\"); }\n").arg(o);
  script += QString("function field(n) { return %1.field(String(n)); }\n").arg(o);
  script +=
      QString("function number(v, d) { return %1.number(v, d === undefined ? 2 : Number(d)); }\n")
          .arg(o);
  script += QString("function date(v, p) { return %1.date(v, String(p)); }\n").arg(o);
  return script;
}

// Keeps only a reference, so the source must outlive this object.
TotalsScript::TotalsScript(const PrintDataSource& source)
    : source_(source), locale_(ReportLocale()) {}

QString TotalsScript::number(const QVariant& value, int decimals) const {
  return FormatNumber(value, decimals, locale_);
}

QString TotalsScript::date(const QVariant& value, const QString& pattern) const {
  return FormatDate(value, pattern, locale_);
}

QVariant TotalsScript::total(const QString& function, const QString& field,
                             const QString& scope) const {
  return source_.Total(function, field, scope);
}

QVariant TotalsScript::field(const QString& name) const { return source_.ScriptValue(name); }

}  // namespace quillon
