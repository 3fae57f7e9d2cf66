// The description part of a print-data file: report options, groups of
// report variables and tables with their columns, read from the INI text
// that ExtractDescription copies out of the data file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// How a column's values reach the report.
enum class ValueKind { Number, Text, Bytes };

// Column type codes of the description.
enum ColumnType {
  kNumberColumn = 0,
  kTextColumn = 1,
  kPictureColumn = 2,
  kMemoColumn = 3,
  kBlobColumn = 4
};

ValueKind KindOfType(long typeCode);

struct ColumnInfo {
  std::string name;
  long typeCode = kTextColumn;
  ValueKind kind = ValueKind::Text;
};

struct TableInfo {
  std::string name;
  long rowCount = 0;
  std::vector<ColumnInfo> columns;
};

struct ReportVariable {
  std::string name;
  std::string value;  // as written, apostrophes included
};

struct VariableGroup {
  std::string name;
  std::vector<ReportVariable> variables;
};

struct Description {
  bool dotMatrix = false;
  std::string type = "FR";
  std::vector<VariableGroup> groups;
  std::vector<TableInfo> tables;
};

// The longest text value the description yields, in characters.
constexpr std::size_t kMaxDescriptionText = 2047;

// Parses the description; `path` names the file in errors. Throws
// DamagedFile for a table name that is no identifier, or a count that is
// negative or beyond its bound (columns and variables are bounded in sum
// over all tables and groups).
Description ParseDescription(std::string_view iniText, const std::string& path);
// Reads and parses folder + descriptionFile (a missing file reads as empty).
Description ReadDescription(const std::string& folder, const std::string& descriptionFile);

// Deletes the old description file, then copies the description of
// folder + dataFile into folder + descriptionFile. Throws FileOpenError or
// DamagedFile.
void ExtractDescription(const std::string& folder, const std::string& dataFile,
                        const std::string& descriptionFile);
// Whether the description marks a dot-matrix report (DotMatrix "+").
bool ReadDotMatrixFlag(const std::string& folder, const std::string& descriptionFile);
// The variable groups of the description, in order.
std::vector<VariableGroup> LoadReportVariables(const std::string& folder,
                                               const std::string& descriptionFile);

// The n-th field (from 1) of `text` split at `delimiter`; the whole text when
// it holds no delimiter and n is 1; empty when there are fewer fields.
std::string ExtractField(std::string_view text, char delimiter, int n);

// Latin letters, digits and underscore, not starting with a digit.
bool IsIdentifier(std::string_view name);

}  // namespace quillon
