// What the designer offers to place on a template: the fields of the local
// tables and the report variables, under the names the report will use,
// with one empty record.
#pragma once

#include <KReportDataSource>
#include <QStringList>

#include "quillon/common/print_data_description.h"

namespace quillon {

class DesignDataSource : public KReportDataSource {
 public:
  // `tables`: the local tables' fields; `mainTable`: the table that drives
  // the report.
  DesignDataSource(const std::vector<TableInfo>& tables, const std::string& mainTable,
                   const std::vector<VariableGroup>& variables);

  bool open() override { return true; }
  bool close() override { return true; }
  bool moveNext() override { return false; }
  bool movePrevious() override { return false; }
  bool moveFirst() override { return true; }
  bool moveLast() override { return true; }
  qint64 at() const override { return 0; }
  qint64 recordCount() const override { return 1; }
  int fieldNumber(const QString& field) const override;
  QStringList fieldNames() const override { return names_; }
  QVariant value(int) const override { return {}; }
  QVariant value(const QString&) const override { return {}; }
  QStringList dataSourceNames() const override { return tables_; }

 private:
  QStringList names_;
  QStringList tables_;
};

}  // namespace quillon
