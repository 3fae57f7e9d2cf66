/*
 * Splits a print data file into one row file per table and reads those files back row by row.
 * LoadReportTables copies the raw values, and TableRows decodes them as it reads. Reading goes
 * forward through the file, but the last two rows are held in memory, so a caller can take one
 * step back without a seek. A TableRows owns its row file and deletes it when destroyed.
 */
#include "quillon/common/table_rows.h"

#include <cstdio>
#include <filesystem>

#include "platform/codepage.h"
#include "quillon/common/length_prefixed.h"
#include "quillon/common/number_text.h"
#include "quillon/common/print_data_error.h"

namespace quillon {
namespace {

// Text up to the first NUL, as UTF-8: a value that is no valid UTF-8 was
// written in the Windows code page.
std::string TextOf(const std::string& raw) {
  // With no NUL in the value, find gives npos and substr takes the whole text.
  std::string text = raw.substr(0, raw.find('\0'));
  if (!platform::IsValidUtf8(text)) text = platform::ToUtf8(platform::CodePage::Cp1251, text);
  return text;
}

std::string ValueName(const std::string& table, std::int64_t row, std::size_t column) {
  return "таблица " + table + ", строка " + std::to_string(row + 1) + ", столбец " +
         std::to_string(column + 1);
}

// The error code form does not throw on a file system error, which matters because the destructor
// calls this.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

TableRows::TableRows(TableInfo info, std::string rowFile, char decimal)
    : info_(std::move(info)), rowFile_(std::move(rowFile)), decimal_(decimal) {}

TableRows::~TableRows() {
  // The reader goes first so that it no longer holds the file when it is removed.
  reader_.reset();
  RemoveFile(rowFile_);
}

// Reads the row after lastRead_, wherever rowNo_ stands. Values have no index in the file, so the
// columns must be read in order and in full.
void TableRows::ReadRow(std::vector<FieldValue>& into) {
  if (!reader_) reader_ = std::make_unique<LengthPrefixedReader>(rowFile_);
  into.resize(info_.columns.size());
  for (std::size_t i = 0; i < info_.columns.size(); ++i) {
    const std::string what = ValueName(info_.name, lastRead_ + 1, i);
    reader_->ReadBytes(reader_->ReadLength(what), raw_, what);
    FieldValue& v = into[i];
    switch (info_.columns[i].kind) {
      case ValueKind::Bytes:
        // Swapping hands the bytes over without a copy and gives raw_ the old buffer for the next
        // value.
        v.bytes.swap(raw_);
        v.text.clear();
        break;
      case ValueKind::Number: v.text = NormalizeNumberText(TextOf(raw_), decimal_); break;
      case ValueKind::Text: v.text = TextOf(raw_); break;
    }
  }
  ++lastRead_;
}

bool TableRows::First() {
  if (info_.rowCount == 0) {
    rowNo_ = 0;
    return false;
  }
  // Rewinding starts the file over, and lastRead_ must go back to -1 with it, since ReadRow counts
  // on from there.
  if (reader_) reader_->Rewind();
  lastRead_ = -1;
  before_.clear();
  ReadRow(last_);
  rowNo_ = 0;
  return true;
}

bool TableRows::Next() {
  if (rowNo_ >= info_.rowCount) return false;
  // Stepping past the end sets rowNo_ to rowCount but leaves last_ alone, so Value still shows the
  // final row.
  if (rowNo_ + 1 >= info_.rowCount) {
    rowNo_ = info_.rowCount;
    return false;
  }
  // After a step back the next row is already in last_. With lastRead_ 5 and rowNo_ 4, Next only
  // moves to 5 and reads nothing.
  if (rowNo_ + 1 > lastRead_) {
    before_.swap(last_);
    ReadRow(last_);
  }
  ++rowNo_;
  return true;
}

bool TableRows::Prior() {
  if (lastRead_ < 0) return false;
  // From past the end, the step back leads to the last row read, not the one before it.
  if (rowNo_ >= info_.rowCount) {
    rowNo_ = lastRead_;
    return true;
  }
  // Only one step back is possible: with lastRead_ 5, going from 5 to 4 works, and from 4 it is
  // refused.
  if (rowNo_ - 1 < lastRead_ - 1 || rowNo_ == 0) return false;
  --rowNo_;
  return true;
}

// Ignores case and returns the first match. The -1 for an unknown name can be passed to Value,
// which answers with an empty value.
int TableRows::ColumnIndex(const std::string& name) const {
  const std::string folded = platform::FoldCaseUtf8(name);
  for (std::size_t i = 0; i < info_.columns.size(); ++i)
    if (platform::FoldCaseUtf8(info_.columns[i].name) == folded) return static_cast<int>(i);
  return -1;
}

const std::vector<FieldValue>& TableRows::Current() const {
  return rowNo_ == lastRead_ - 1 ? before_ : last_;
}

// The reference is good only until the cursor moves, as the row buffers are reused.
const FieldValue& TableRows::Value(int column) const {
  static const FieldValue kEmpty;
  const auto& row = Current();
  return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[column] : kEmpty;
}

ReportTables LoadReportTables(const std::string& dataFolder, const std::string& rowFolder,
                              const std::string& dataFile, const std::string& descriptionFile,
                              const std::string& prefix, char decimal) {
  ReportTables result;
  const Description description = ReadDescription(dataFolder, descriptionFile);
  result.type = description.type;
  // A missing data file is no error: the result has the type from the description and no tables.
  if (!std::filesystem::exists(dataFolder + dataFile)) return result;

  LengthPrefixedReader data(dataFolder + dataFile);
  std::string skipped;
  data.ReadBytes(data.ReadLength("заголовок описания"), skipped, "описание");

  // The values lie in the data file in the order of the description, table by table and row by
  // row, so this loop must keep that order.
  for (const TableInfo& info : description.tables) {
    const std::string rowFile = rowFolder + prefix + info.name + "_xdb_" + dataFile;
    // The object owns (and on failure removes) its row file from here on.
    result.tables.push_back(std::make_unique<TableRows>(info, rowFile, decimal));
    std::FILE* out = std::fopen(rowFile.c_str(), "wb");
    if (!out) throw FileOpenError(rowFile, "Не удается создать файл");
    try {
      // A table without columns has nothing to copy, whatever its row count says.
      for (std::int64_t row = 0; !info.columns.empty() && row < info.rowCount; ++row)
        for (std::size_t column = 0; column < info.columns.size(); ++column)
          data.CopyValue(out, rowFile, ValueName(info.name, row, column));
    } catch (...) {
      // Closed before the exception goes on, because unwinding then destroys the tables, which
      // remove their row files.
      std::fclose(out);
      throw;
    }
    // Buffered data may be written only here, so a full disk can first show up as a failed close.
    if (std::fclose(out) != 0) throw FileOpenError(rowFile, "Не удается записать файл");
  }
  return result;
}

}  // namespace quillon
