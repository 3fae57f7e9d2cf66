// Totals of the main table's columns for report expressions: sum, count,
// average, minimum and maximum over a group, the page, the whole report or
// the rows up to the current one (running). The values of the columns the
// expressions name and the group boundaries are gathered in one pass over
// the table's rows before the run; a total is then answered from them for
// the current row, whatever step back the engine takes at page breaks and
// group changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quillon/common/table_rows.h"

namespace quillon {

enum class TotalFunction { Sum, Count, Average, Min, Max };
std::optional<TotalFunction> TotalFunctionNamed(const std::string& name);

// The rows a total runs over, both ends included; empty when last < first.
struct RowRange {
  std::int64_t first = 0, last = -1;
};

class ReportTotals {
 public:
  // `columns`: the columns totals are asked of; `groups`: the group
  // columns, outermost first (-1: a group that never changes). Reads every
  // row of `table` (and leaves it at its first row); `decimal` is the
  // separator of its number texts. Throws DamagedFile like TableRows.
  ReportTotals(TableRows& table, const std::vector<int>& columns, const std::vector<int>& groups,
               char decimal);

  std::int64_t rowCount() const { return rows_; }
  // The rows of the group of level `level` (0: outermost) that holds `row`.
  RowRange Group(int level, std::int64_t row) const;
  // The function over the column's values in `range`: numbers only for
  // sum, average, minimum and maximum (nothing when there is none; a sum of
  // no numbers is 0), non-empty values for count. Null for a column not
  // gathered.
  std::optional<double> Total(TotalFunction function, int column, RowRange range) const;

 private:
  struct Gathered {
    int column;
    std::vector<double> numbers;  // NaN: not a number
    std::vector<bool> nonEmpty;
  };
  struct Summary {
    double sum = 0;
    std::int64_t numbers = 0, values = 0;
    double min = 0, max = 0;
  };
  const Summary& Summarize(const Gathered& g, RowRange range) const;

  std::int64_t rows_ = 0;
  std::vector<Gathered> gathered_;
  std::vector<std::vector<std::int64_t>> groupStarts_;  // per level: the first row of each group
  // The last summary asked for (a footer's items ask for one range several times).
  mutable const Gathered* cachedColumn_ = nullptr;
  mutable RowRange cachedRange_;
  mutable Summary cached_;
};

}  // namespace quillon
