#include "quillon/common/print_data_source.h"

#include <QByteArray>

namespace quillon {

TableRows* ReportData::MainTable() const {
  for (const auto& t : tables.tables)
    if (QString::fromStdString(t->name()).compare(mainTable, Qt::CaseInsensitive) == 0) return t.get();
  return tables.tables.empty() ? nullptr : tables.tables.front().get();
}

PrintDataSource::PrintDataSource(const ReportData& data) : data_(data), main_(data.MainTable()) {
  for (const auto& t : data.tables.tables) {
    const QString table = QString::fromStdString(t->name());
    for (int i = 0; i < static_cast<int>(t->columns().size()); ++i) {
      const QString column = QString::fromStdString(t->columns()[i].name);
      if (t.get() == main_) Add({column, t.get(), i, {}});
      Add({table + "." + column, t.get(), i, {}});
    }
    Add({table + ".@count", t.get(), -1, {}});
  }
  for (const auto& group : data.variables)
    for (const auto& v : group.variables) {
      const QString name = QString::fromStdString(v.name);
      const QString qualified = group.name.empty() ? name : QString::fromStdString(group.name) + "." + name;
      Add({qualified, nullptr, -1, QString::fromStdString(v.value)});
    }
}

void PrintDataSource::Add(Field field) {
  const QString key = field.name.toCaseFolded();
  if (byName_.contains(key)) return;  // the first of equal names wins
  byName_.insert(key, fields_.size());
  fields_.push_back(std::move(field));
}

bool PrintDataSource::open() {
  // The other tables show their first row for the whole run.
  for (const auto& t : data_.tables.tables)
    if (t.get() != main_) t->First();
  return true;
}

bool PrintDataSource::close() { return true; }
bool PrintDataSource::moveNext() { return main_ && main_->Next(); }
bool PrintDataSource::movePrevious() { return main_ && main_->Prior(); }
bool PrintDataSource::moveFirst() { return main_ && main_->First(); }

bool PrintDataSource::moveLast() {
  if (!main_ || !main_->First()) return false;
  while (main_->Next()) {
  }
  return main_->Prior();
}

qint64 PrintDataSource::at() const { return main_ ? main_->RowNo() : 0; }
qint64 PrintDataSource::recordCount() const { return main_ ? main_->RowCount() : 0; }

int PrintDataSource::fieldNumber(const QString& field) const {
  return byName_.value(field.toCaseFolded(), -1);
}

QStringList PrintDataSource::fieldNames() const {
  QStringList names;
  for (const Field& f : fields_) names << f.name;
  return names;
}

QVariant PrintDataSource::value(int pos) const {
  if (pos < 0 || pos >= fields_.size()) return {};
  const Field& f = fields_[pos];
  if (!f.table) return f.variable;
  if (f.column < 0) return QVariant::fromValue<qlonglong>(f.table->RowCount());
  const FieldValue& v = f.table->Value(f.column);
  if (f.table->IsBlob(f.column)) return QByteArray(v.bytes.data(), static_cast<int>(v.bytes.size()));
  return QString::fromStdString(v.text);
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
