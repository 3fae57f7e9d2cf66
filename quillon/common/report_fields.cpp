/*
 * Turns the print data's tables and variables into a flat list of names for reports, and number
 * columns into ready-made total expressions. MainTableIndex gives an index, or -1, of the kind
 * ReportFields takes as its main table. The functions keep no state, and names are compared by
 * folded letter case while the results keep the original spelling.
 */
#include "quillon/common/report_fields.h"

#include <set>

#include "platform/codepage.h"

namespace quillon {

std::vector<ReportField> ReportFields(const std::vector<TableInfo>& tables, int mainTable,
                                      const std::vector<VariableGroup>& variables) {
  std::vector<ReportField> fields;
  std::set<std::string> seen;
  // The first field of a name wins, so the order of the calls below is the priority. Tables come
  // before variables: a main table column "Sum" hides a variable "sum" of a group without a name.
  auto add = [&](ReportField f) {
    if (seen.insert(platform::FoldCaseUtf8(f.name)).second) fields.push_back(std::move(f));
  };
  for (int t = 0; t < static_cast<int>(tables.size()); ++t) {
    const TableInfo& table = tables[t];
    for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
      // With mainTable at -1 this never holds, and columns are listed only under their qualified
      // names.
      if (t == mainTable) add({table.columns[i].name, t, i, {}});
      add({table.name + "." + table.columns[i].name, t, i, {}});
    }
    add({table.name + ".@count", t, -1, {}});
  }
  for (const auto& group : variables)
    for (const auto& v : group.variables)
      add({group.name.empty() ? v.name : group.name + "." + v.name, -1, -1, v.value});
  return fields;
}

std::vector<std::string> OfferedTotals(const TableInfo& mainTable) {
  std::vector<std::string> totals;
  for (const ColumnInfo& c : mainTable.columns) {
    if (c.kind != ValueKind::Number) continue;
    // A column named Sum yields "=sum('Sum')", "=sum('Sum', 'page')" and so on.
    const std::string f = "'" + c.name + "'";
    for (const char* call : {"sum(", "count(", "avg(", "min(", "max("})
      totals.push_back("=" + std::string(call) + f + ")");
    totals.push_back("=sum(" + f + ", 'page')");
    totals.push_back("=sum(" + f + ", 'report')");
    totals.push_back("=running(" + f + ")");
    totals.push_back("=number(field(" + f + "), 2)");
    totals.push_back("=number(sum(" + f + "), 2)");
  }
  return totals;
}

int MainTableIndex(const std::vector<TableInfo>& tables, const std::string& name) {
  const std::string folded = platform::FoldCaseUtf8(name);
  for (int t = 0; t < static_cast<int>(tables.size()); ++t)
    if (platform::FoldCaseUtf8(tables[t].name) == folded) return t;
  return tables.empty() ? -1 : 0;
}

}  // namespace quillon
