#include "quillon/common/print_data_source.h"

#include <QByteArray>

namespace quillon {

std::vector<TableInfo> ReportData::TableInfos() const {
  std::vector<TableInfo> infos;
  for (const auto& t : tables.tables) infos.push_back(t->info());
  return infos;
}

TableRows* ReportData::MainTable() const {
  const int index = MainTableIndex(TableInfos(), mainTable.toStdString());
  return index < 0 ? nullptr : tables.tables[index].get();
}

PrintDataSource::PrintDataSource(const ReportData& data) : data_(data), main_(data.MainTable()) {
  const std::vector<TableInfo> infos = data.TableInfos();
  for (const ReportField& f : ReportFields(infos, MainTableIndex(infos, data.mainTable.toStdString()), data.variables)) {
    byName_.insert(QString::fromStdString(f.name).toCaseFolded(), fields_.size());
    fields_.push_back({QString::fromStdString(f.name), f.table < 0 ? nullptr : data.tables.tables[f.table].get(),
                       f.column, QString::fromStdString(f.value)});
  }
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
