// One table of a print-data file as the client's report sees it: its
// columns, and its rows streamed from the table's own row file with only
// the current row (and the one before it, for the report engine's one step
// back) in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillon/common/print_data_description.h"

namespace quillon {

class LengthPrefixedReader;

struct FieldValue {
  std::string text;   // number and text columns: the text (UTF-8)
  std::string bytes;  // bytes columns: the raw value
};

class TableRows {
 public:
  // `rowFile` exists (written by LoadReportTables); it is deleted with the
  // object.
  TableRows(TableInfo info, std::string rowFile, char decimal);
  ~TableRows();
  TableRows(const TableRows&) = delete;
  TableRows& operator=(const TableRows&) = delete;

  const TableInfo& info() const { return info_; }
  const std::string& name() const { return info_.name; }
  const std::vector<ColumnInfo>& columns() const { return info_.columns; }
  std::int64_t RowCount() const { return info_.rowCount; }
  const std::string& RowFileName() const { return rowFile_; }

  // The current row, 0-based; RowCount() at the end of the data.
  std::int64_t RowNo() const { return rowNo_; }
  // The data-set events. First: false with no rows, else row 0 is read.
  // Next: the next row (false, and the end of data, past the last one).
  // Prior: one row back (the row before the last one read is kept); false
  // when there is none. Throws DamagedFile for a damaged row file.
  bool First();
  bool Next();
  bool Prior();
  bool Eof() const { return rowNo_ >= info_.rowCount; }

  // The column's index, letter case ignored, or -1.
  int ColumnIndex(const std::string& name) const;
  // The current row's value of column i (the last row read at the end of
  // the data; empty before the first).
  const FieldValue& Value(int column) const;
  bool IsBlob(int column) const { return info_.columns[column].kind == ValueKind::Bytes; }

 private:
  void ReadRow(std::vector<FieldValue>& into);
  const std::vector<FieldValue>& Current() const;

  TableInfo info_;
  std::string rowFile_;
  char decimal_;
  std::unique_ptr<LengthPrefixedReader> reader_;
  std::vector<FieldValue> last_, before_;  // rows lastRead_ and lastRead_ - 1
  std::int64_t lastRead_ = -1;
  std::int64_t rowNo_ = 0;
  std::string raw_;
};

// The client's tables: each table's values copied from the data file into
// rowFolder + prefix + Name + "_xdb_" + dataFile, reading the data file once
// from front to back. No data file: no tables. Throws DamagedFile or
// FileOpenError; row files made before a failure are removed.
struct ReportTables {
  std::vector<std::unique_ptr<TableRows>> tables;
  std::string type = "FR";
};
ReportTables LoadReportTables(const std::string& dataFolder, const std::string& rowFolder,
                              const std::string& dataFile, const std::string& descriptionFile,
                              const std::string& prefix, char decimal);

}  // namespace quillon
