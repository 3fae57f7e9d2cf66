/*
 * Builds the designer's list of field names once, in the constructor: the report fields first,
 * then the totals offered for the main table. Lookups afterwards only search that list.
 */
#include "quillon/designer/design_data_source.h"

#include "quillon/common/report_fields.h"

namespace quillon {

DesignDataSource::DesignDataSource(const std::vector<TableInfo>& tables,
                                   const std::string& mainTable,
                                   const std::vector<VariableGroup>& variables) {
  for (const ReportField& f : ReportFields(tables, MainTableIndex(tables, mainTable), variables))
    names_ << QString::fromStdString(f.name);
  for (const TableInfo& t : tables) tables_ << QString::fromStdString(t.name);
  const int main = MainTableIndex(tables, mainTable);
  // A negative index means no main table was found, so no totals are added.
  if (main >= 0)
    for (const std::string& total : OfferedTotals(tables[main]))
      names_ << QString::fromStdString(total);
}

// The number is the position in names_, letter case ignored; the first of equal names wins.
int DesignDataSource::fieldNumber(const QString& field) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace quillon
