// Totals and field values for the report's expressions: the functions
//   sum(field[, scope]), count(...), avg(...), min(...), max(...),
//   running(field) (the sum up to the current row), field(name),
//   number(value[, decimals]) (2 decimals when left out) and
//   date(value, pattern) (display formats of the workstation's locale)
// in the engine's script, answered by the run's data source. `scope` is
// "report", "page", "running", a group column, or left out (the innermost
// group).
#pragma once

#include <QDomElement>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace quillon {

class PrintDataSource;

// One total an expression of a template asks for, with literal names.
struct TotalUse {
  QString function;  // "sum", "count", "avg", "min", "max"; "running" as "sum"
  QString field;
  QString scope;  // "running" for running()
  QString item;   // the item's name
  QString expression;
};
// Every total the expressions ("=...") of `content` ask for.
QVector<TotalUse> TotalsUsed(const QDomElement& content);
// The group columns of `content`, outermost first.
QStringList GroupColumns(const QDomElement& content);

class TotalsScript : public QObject {
  Q_OBJECT
 public:
  // The name the object has in the script engine.
  static constexpr char kName[] = "quillon_totals";
  // The script defining the functions above on the object.
  static QString Functions();

  explicit TotalsScript(const PrintDataSource& source);
  Q_INVOKABLE QVariant total(const QString& function, const QString& field,
                             const QString& scope) const;
  Q_INVOKABLE QVariant field(const QString& name) const;
  Q_INVOKABLE QString number(const QVariant& value, int decimals) const;
  Q_INVOKABLE QString date(const QVariant& value, const QString& pattern) const;

 private:
  const PrintDataSource& source_;
  QLocale locale_;
};

}  // namespace quillon
