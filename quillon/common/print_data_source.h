// The print data as the report engine's data source: the main table drives
// the detail rows; every other table shows its current (first) row as
// "Table.Field" and its number of rows as "Table.@count"; report variables
// are the pseudo-fields "Group.Variable". Names ignore letter case.
#pragma once

#include <KReportDataSource>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "quillon/common/number_boxes.h"
#include "quillon/common/print_data_description.h"
#include "quillon/common/report_fields.h"
#include "quillon/common/report_totals.h"
#include "quillon/common/table_rows.h"

namespace quillon {

// Everything a report is filled from; lives as long as the report's runs.
struct ReportData {
  ReportTables tables;
  std::vector<VariableGroup> variables;

  TableRows* MainTable(const QString& name) const;
  std::vector<TableInfo> TableInfos() const;
};

// One data source per run: the engine owns and deletes it; the data stays.
class PrintDataSource : public KReportDataSource {
 public:
  // `mainTable` drives the detail rows (empty or unknown: the first table).
  PrintDataSource(const ReportData& data, const QString& mainTable);

  // Called every `rows` rows the detail moves on, between two sections of
  // the run.
  void setRowHook(int rows, std::function<void()> hook) {
    hookRows_ = rows;
    hook_ = std::move(hook);
  }

  // Called once, when the engine first asks for a value (its script
  // engine exists then).
  void setStartHook(std::function<void()> hook) { start_ = std::move(hook); }

  // Totals of the main table's columns `fields` with the groups of
  // `groupColumns` (outermost first), gathered when the run opens the
  // source; `pageCount` tells the pages of the run so far.
  void setTotals(const QStringList& fields, const QStringList& groupColumns,
                 std::function<int()> pageCount);
  // The function ("sum", "count", "avg", "min", "max") of the field over
  // `scope`: "report", "page" (the rows printed on the current page so
  // far), "running" (the rows up to the current one), a group column (the
  // group of the current row), or empty (the innermost group; the report
  // without groups). Nothing for a field or scope it does not know.
  QVariant Total(const QString& function, const QString& field, const QString& scope) const;
  // The main table's column `name` of the current row, or nothing.
  QVariant ScriptValue(const QString& name) const;
  // The main table's column of the field `name`, or -1.
  int MainColumn(const QString& name) const;

  // Told of every value of a number column asked for (null: nobody).
  void setNumberTracker(NumberBoxTracker* tracker) { numbers_ = tracker; }

  bool open() override;
  bool close() override;
  bool moveNext() override;
  bool movePrevious() override;
  bool moveFirst() override;
  bool moveLast() override;
  qint64 at() const override;
  qint64 recordCount() const override;
  int fieldNumber(const QString& field) const override;
  QStringList fieldNames() const override;
  QVariant value(int pos) const override;
  QVariant value(const QString& field) const override;
  QStringList dataSourceNames() const override;
  QString sourceName() const override;

 private:
  struct Field {
    QString name;
    TableRows* table = nullptr;  // null: a variable
    int column = -1;             // -1 with a table: its row count
    bool number = false;         // a number column
    QString variable;
  };

  // The values of the current row, made once per row (the engine asks for
  // each several times).
  void Moved();
  void Read(int pos) const;
  mutable QVector<QVariant> values_;
  mutable QVector<bool> known_;

  void Started() const;
  void NoteRowLeft();

  NumberBoxTracker* numbers_ = nullptr;
  mutable std::function<void()> start_;
  QStringList totalFields_, groupColumns_;
  std::function<int()> pageCount_;
  std::unique_ptr<ReportTotals> totals_;
  std::int64_t lastLeft_ = -1;  // the last row the run moved on from
  int tallyPage_ = -1;          // the page of the rows from pageFirst_ to lastLeft_
  std::int64_t pageFirst_ = 0;
  int hookRows_ = 0;
  std::function<void()> hook_;
  const ReportData& data_;
  TableRows* main_;
  QVector<Field> fields_;
  QHash<QString, int> byName_;  // name as written and case-folded -> index
};

}  // namespace quillon
