/*
 * Serves the report engine rows and values out of the loaded tables. The constructor flattens
 * tables and variables into fields_, and byName_ turns a name into a position there. A move steps
 * main_ and clears the known_ flags of its fields; value() then fills values_ through Read() on
 * first request. moveNext() also tallies the rows left on the current page for the page scope of
 * Total(). open() builds the totals from what setTotals() stored, so setTotals() has to come
 * before open().
 */
#include "quillon/common/print_data_source.h"

#include <QByteArray>
#include <algorithm>

#include "quillon/common/number_text.h"

namespace quillon {

std::vector<TableInfo> ReportData::TableInfos() const {
  std::vector<TableInfo> infos;
  for (const auto& t : tables.tables) infos.push_back(t->info());
  return infos;
}

TableRows* ReportData::MainTable(const QString& name) const {
  const int index = MainTableIndex(TableInfos(), name.toStdString());
  return index < 0 ? nullptr : tables.tables[index].get();
}

PrintDataSource::PrintDataSource(const ReportData& data, const QString& mainTable)
    : data_(data), main_(data.MainTable(mainTable)) {
  const std::vector<TableInfo> infos = data.TableInfos();
  for (const ReportField& f :
       ReportFields(infos, MainTableIndex(infos, mainTable.toStdString()), data.variables)) {
    const QString name = QString::fromStdString(f.name);
    // fields_.size() is the position this field gets from the push_back below. A later field takes
    // over a key already present: with Sum at 0 and sum at 1, Sum finds 0 while sum and SUM find
    // 1.
    byName_.insert(name, fields_.size());
    byName_.insert(name.toCaseFolded(), fields_.size());
    TableRows* table = f.table < 0 ? nullptr : data.tables.tables[f.table].get();
    const bool number =
        table && f.column >= 0 && table->columns()[f.column].kind == ValueKind::Number;
    fields_.push_back(
        {QString::fromStdString(f.name), table, f.column, number, QString::fromStdString(f.value)});
  }
  values_.resize(fields_.size());
  known_.fill(false, fields_.size());
}

// The other tables stay on one row between calls of open(), so their cached values still hold.
void PrintDataSource::Moved() {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].table == main_) known_[i] = false;
}

bool PrintDataSource::open() {
  // The other tables show their first row for the whole run.
  for (const auto& t : data_.tables.tables)
    if (t.get() != main_) t->First();
  known_.fill(false);
  lastLeft_ = -1;
  tallyPage_ = -1;
  if (main_ && !totalFields_.isEmpty()) {
    std::vector<int> columns, groups;
    for (const QString& f : totalFields_)
      if (MainColumn(f) >= 0) columns.push_back(MainColumn(f));
    // An unknown group column is kept as -1, unlike an unknown total field, which is dropped:
    // positions here must match groupColumns_, whose indexes Total() uses as levels.
    for (const QString& g : groupColumns_) groups.push_back(MainColumn(g));
    totals_ = std::make_unique<ReportTotals>(*main_, columns, groups, SystemDecimalSeparator());
  }
  return true;
}

void PrintDataSource::setTotals(const QStringList& fields, const QStringList& groupColumns,
                                std::function<int()> pageCount) {
  totalFields_ = fields;
  groupColumns_ = groupColumns;
  pageCount_ = std::move(pageCount);
}

int PrintDataSource::MainColumn(const QString& name) const {
  const int pos = fieldNumber(name);
  return pos >= 0 && fields_[pos].table == main_ ? fields_[pos].column : -1;
}

void PrintDataSource::Started() const {
  if (!start_) return;
  const auto hook = std::move(start_);
  // Cleared before the call, so a hook that itself asks for a value does not run a second time.
  start_ = nullptr;
  hook();
}

// Has to run before main_ steps, while RowNo() is still the row being left. Rows up to lastLeft_
// are skipped, so stepping back and forward again counts nothing twice. If rows 0 to 4 were left
// on page 1 and row 5 is left on page 2, pageFirst_ becomes 5.
void PrintDataSource::NoteRowLeft() {
  // The engine prints a row's detail and then moves on; the rows it moves
  // on from for the first time while a page is the last one are that
  // page's rows.
  if (!totals_ || !main_ || main_->RowNo() <= lastLeft_ || main_->Eof()) return;
  const int page = pageCount_ ? pageCount_() : 0;
  if (page != tallyPage_) {
    tallyPage_ = page;
    pageFirst_ = main_->RowNo();
  }
  lastLeft_ = main_->RowNo();
}

QVariant PrintDataSource::Total(const QString& function, const QString& field,
                                const QString& scope) const {
  const auto kind = TotalFunctionNamed(function.toStdString());
  const int column = MainColumn(field);
  if (!totals_ || !kind || column < 0 || totals_->rowCount() == 0) return {};
  // Past the end RowNo() equals the row count, so a total asked for there uses the last row: with
  // 3 rows, min(3, 2) gives 2.
  const std::int64_t row = std::min<std::int64_t>(main_->RowNo(), totals_->rowCount() - 1);
  const QString folded = scope.toCaseFolded();
  RowRange range;
  if (folded == "report") {
    range = {0, totals_->rowCount() - 1};
  } else if (folded == "running") {
    range = {0, row};
  } else if (folded == "page") {
    if (pageCount_ && pageCount_() == tallyPage_) range = {pageFirst_, lastLeft_};
  } else {
    // Levels count from the outermost group. With group columns Region and City, an empty scope
    // gives 1, region gives 0 and street gives no value; without groups the level is -1.
    int level = static_cast<int>(groupColumns_.size()) - 1;
    if (!scope.isEmpty()) {
      level = -1;
      for (int i = 0; i < groupColumns_.size(); ++i)
        if (groupColumns_[i].toCaseFolded() == folded) level = i;
      if (level < 0) return {};
    }
    range = totals_->Group(level, row);
  }
  const auto value = totals_->Total(*kind, column, range);
  return value ? QVariant(*value) : QVariant();
}

// Number columns are cached as locale text and parsed back here: with a decimal comma 12,5 becomes
// the number 12.5, while text that does not parse is returned unchanged.
QVariant PrintDataSource::ScriptValue(const QString& name) const {
  const int pos = fieldNumber(name);
  if (pos < 0) return {};
  const QVariant v = value(pos);
  if (fields_[pos].number)
    if (const auto n = ParseLocaleNumber(v.toString().toStdString(), SystemDecimalSeparator()))
      return *n;
  return v;
}

bool PrintDataSource::close() { return true; }
bool PrintDataSource::moveNext() {
  if (numbers_) numbers_->Settle();
  NoteRowLeft();
  if (!main_ || !main_->Next()) return false;
  Moved();
  // hookRows_ is a divisor, so a hook needs a non-zero interval; with 100 it runs on reaching rows
  // 100, 200 and so on.
  if (hook_ && main_->RowNo() % hookRows_ == 0) hook_();
  return true;
}
bool PrintDataSource::movePrevious() {
  if (numbers_) numbers_->Settle();
  if (!main_ || !main_->Prior()) return false;
  Moved();
  return true;
}

bool PrintDataSource::moveFirst() {
  if (!main_) return false;
  Moved();
  return main_->First();
}

bool PrintDataSource::moveLast() {
  Moved();
  if (!main_ || !main_->First()) return false;
  while (main_->Next()) {
  }
  // The loop ends one past the last row, so one step back lands on it; an empty table has already
  // returned false above.
  return main_->Prior();
}

qint64 PrintDataSource::at() const { return main_ ? main_->RowNo() : 0; }
qint64 PrintDataSource::recordCount() const { return main_ ? main_->RowCount() : 0; }

int PrintDataSource::fieldNumber(const QString& field) const {
  const auto exact = byName_.constFind(field);
  return exact != byName_.constEnd() ? *exact : byName_.value(field.toCaseFolded(), -1);
}

QStringList PrintDataSource::fieldNames() const {
  QStringList names;
  for (const Field& f : fields_) names << f.name;
  return names;
}

QVariant PrintDataSource::value(int pos) const {
  Started();
  if (numbers_) numbers_->Settle();
  if (pos < 0 || pos >= fields_.size()) return {};
  const Field& f = fields_[pos];
  if (!known_[pos]) Read(pos);
  // Outside the cache check, so the tracker hears of repeated requests too, not just the first one
  // per row.
  if (numbers_ && f.number) numbers_->Asked(values_[pos].toString());
  return values_[pos];
}

void PrintDataSource::Read(int pos) const {
  const Field& f = fields_[pos];
  QVariant v;
  if (!f.table) {
    v = f.variable;
  } else if (f.column < 0) {
    v = QVariant::fromValue<qlonglong>(f.table->RowCount());
  } else {
    const FieldValue& field = f.table->Value(f.column);
    v = f.table->IsBlob(f.column)
            ? QVariant(QByteArray(field.bytes.data(), static_cast<int>(field.bytes.size())))
            : QVariant(QString::fromStdString(field.text));
  }
  values_[pos] = v;
  known_[pos] = true;
}

QVariant PrintDataSource::value(const QString& field) const { return value(fieldNumber(field)); }

QStringList PrintDataSource::dataSourceNames() const {
  QStringList names;
  for (const auto& t : data_.tables.tables) names << QString::fromStdString(t->name());
  return names;
}

QString PrintDataSource::sourceName() const {
  return main_ ? QString::fromStdString(main_->name()) : QString();
}

}  // namespace quillon
