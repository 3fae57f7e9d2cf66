// The names under which a report sees the print data: the main table's
// columns as they are and as "Table.Column", every other table's columns as
// "Table.Column" and its row count as "Table.@count", every variable as
// "Group.Variable" (or its bare name in a group without a name). Equal
// names (ignoring letter case) after the first are dropped.
#pragma once

#include <string>
#include <vector>

#include "quillon/common/print_data_description.h"

namespace quillon {

struct ReportField {
  std::string name;
  int table = -1;     // index into the tables; -1: a variable
  int column = -1;    // -1 with a table: its row count
  std::string value;  // a variable's value
};

// `mainTable`: index of the table that drives the report (-1: none).
std::vector<ReportField> ReportFields(const std::vector<TableInfo>& tables, int mainTable,
                                      const std::vector<VariableGroup>& variables);

// The totals the designer offers for the main table's number columns, as
// expressions: sum, count, average, minimum and maximum over the group,
// the page's and the report's sum, the running sum; the value and the
// group's sum with two decimals in the locale's notation.
std::vector<std::string> OfferedTotals(const TableInfo& mainTable);

// The index of the table named `name` (letter case ignored); the first
// table when there is none of that name; -1 without tables.
int MainTableIndex(const std::vector<TableInfo>& tables, const std::string& name);

}  // namespace quillon
