/*
 * Computes totals over ranges of a table's rows without going back to the table. The constructor
 * walks the table once and keeps, by row number, the parsed values of the wanted columns and the
 * first row of each group. Group turns a row into the range of its group, and Total summarizes a
 * column over such a range. The latest summary is kept, so asking for several functions over one
 * range costs one loop.
 */
#include "quillon/common/report_totals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillon/common/number_text.h"

namespace quillon {

// The match is exact and in lower case; "Sum" or an unknown name gives nothing.
std::optional<TotalFunction> TotalFunctionNamed(const std::string& name) {
  if (name == "sum") return TotalFunction::Sum;
  if (name == "count") return TotalFunction::Count;
  if (name == "avg") return TotalFunction::Average;
  if (name == "min") return TotalFunction::Min;
  if (name == "max") return TotalFunction::Max;
  return std::nullopt;
}

// Values are stored for every row, numeric or not, so that the row number can serve as the index
// into both vectors. An empty table leaves rows_ at 0 and the group lists empty.
ReportTotals::ReportTotals(TableRows& table, const std::vector<int>& columns,
                           const std::vector<int>& groups, char decimal) {
  for (int c : columns) gathered_.push_back({c, {}, {}});
  groupStarts_.resize(groups.size());
  std::vector<std::string> previous(groups.size());
  for (bool more = table.First(); more; more = table.Next()) {
    const std::int64_t row = table.RowNo();
    for (Gathered& g : gathered_) {
      const std::string& text = table.Value(g.column).text;
      const auto number = ParseLocaleNumber(text, decimal);
      g.numbers.push_back(
          number && std::isfinite(*number) ? *number : std::numeric_limits<double>::quiet_NaN());
      g.nonEmpty.push_back(!text.empty());
    }
    // A group starts where its key or the key of a group around it changes.
    bool changed = row == 0;
    // The flag stays set for the levels further in. With groups client and month, going from
    // client A, month 1 to client B, month 1 starts a new month group too, although the month's
    // text is the same.
    for (std::size_t level = 0; level < groups.size(); ++level) {
      if (groups[level] >= 0) {
        const std::string& key = table.Value(groups[level]).text;
        if (key != previous[level]) {
          changed = true;
          previous[level] = key;
        }
      }
      if (changed) groupStarts_[level].push_back(row);
    }
    rows_ = row + 1;
  }
  table.First();
}

// A level out of range means the whole report; with no rows that gives {0, -1}, an empty range.
RowRange ReportTotals::Group(int level, std::int64_t row) const {
  if (level < 0 || level >= static_cast<int>(groupStarts_.size()) || rows_ == 0)
    return {0, rows_ - 1};
  const auto& starts = groupStarts_[level];
  // Finds the first group that starts after the row. With starts 0, 200, 400 and 600 rows, row 250
  // gives 200 to 399, and row 450, with no later start, gives 400 to 599.
  const auto next = std::upper_bound(starts.begin(), starts.end(), row);
  const std::int64_t first = next == starts.begin() ? 0 : *(next - 1);
  const std::int64_t last = next == starts.end() ? rows_ - 1 : *next - 1;
  return {first, last};
}

// The reference points at the single cached summary and holds only until a call with another
// column or range. Being const does not make calls independent, since they write the cache.
const ReportTotals::Summary& ReportTotals::Summarize(const Gathered& g, RowRange range) const {
  if (cachedColumn_ == &g && cachedRange_.first == range.first && cachedRange_.last == range.last)
    return cached_;
  Summary s;
  // Clamped so that a range reaching past the table cannot index outside the vectors.
  const std::int64_t first = std::max<std::int64_t>(range.first, 0);
  const std::int64_t last = std::min<std::int64_t>(range.last, rows_ - 1);
  for (std::int64_t r = first; r <= last; ++r) {
    // A text such as "abc" counts as a value but adds nothing to the sum, minimum or maximum.
    if (g.nonEmpty[r]) ++s.values;
    const double v = g.numbers[r];
    if (std::isnan(v)) continue;
    // The first number seeds both bounds; starting from 0 would give a minimum of 0 for positive
    // values.
    s.min = s.numbers == 0 ? v : std::min(s.min, v);
    s.max = s.numbers == 0 ? v : std::max(s.max, v);
    s.sum += v;
    ++s.numbers;
  }
  cachedColumn_ = &g;
  cachedRange_ = range;
  cached_ = s;
  return cached_;
}

std::optional<double> ReportTotals::Total(TotalFunction function, int column,
                                          RowRange range) const {
  const auto g = std::find_if(gathered_.begin(), gathered_.end(),
                              [&](const Gathered& x) { return x.column == column; });
  if (g == gathered_.end()) return std::nullopt;
  const Summary& s = Summarize(*g, range);
  // Sums are written back with 15 significant digits, as the number
  // columns are, so that 0.1 + 0.2 shows as 0.3.
  auto rounded = [](double v) { return *ParseLocaleNumber(FormatGeneral(v, '.'), '.'); };
  switch (function) {
    case TotalFunction::Sum: return rounded(s.sum);
    case TotalFunction::Count: return static_cast<double>(s.values);
    case TotalFunction::Average:
      if (s.numbers == 0) return std::nullopt;
      return rounded(s.sum / static_cast<double>(s.numbers));
    case TotalFunction::Min:
      if (s.numbers == 0) return std::nullopt;
      // Returned unrounded, because it is one of the stored values and not the result of
      // arithmetic.
      return s.min;
    case TotalFunction::Max:
      if (s.numbers == 0) return std::nullopt;
      return s.max;
  }
  return std::nullopt;
}

}  // namespace quillon
