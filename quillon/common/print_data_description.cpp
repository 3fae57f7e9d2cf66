/*
 * Reads the INI text that describes print data into groups of variables and tables of columns.
 * ParseDescription does the parsing and throws DamagedFile for a count out of bounds or a bad
 * table name. ExtractDescription copies the description from the front of a data file into a file
 * of its own, which ReadDescription can then load. The last two functions return one part of the
 * description each, and each call reads the file anew.
 */
#include "quillon/common/print_data_description.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"
#include "quillon/common/length_prefixed.h"
#include "quillon/common/print_data_error.h"

namespace quillon {
namespace {

// Bounds on counts from the description, far above any real print form.
// Columns and variables are counted over all tables and groups: a short
// description must not make millions of them.
constexpr long kMaxTables = 1000;
constexpr long kMaxColumns = 10000;
constexpr long kMaxGroups = 1000;
constexpr long kMaxVariables = 100000;

// An integer of the description: decimal, or hexadecimal after "0x"; a
// missing key or a value without digits counts as 0.
long ReadCount(const platform::IniFile& ini, const std::string& section, const std::string& key) {
  const auto value = ini.Find(section, key);
  if (!value) return 0;
  std::string_view s = *value;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for this branch and reads as decimal 0, stopping at the x. "0x1F"
  // gives 1 * 16 + 15 = 31.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  long long n = 0;
  // Reading stops at the first character that is not a digit of the base, so "12abc" counts as 12.
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    n = n * base + digit;
    // Checked after each digit, this keeps n small enough that the next multiplication cannot
    // overflow, however long the text is.
    if (n > (1LL << 40)) break;  // far beyond every bound checked below
  }
  return static_cast<long>(negative ? -n : n);
}

long CheckedCount(const platform::IniFile& ini, const std::string& section, const std::string& key,
                  long limit, const std::string& path) {
  const long n = ReadCount(ini, section, key);
  // The limit itself is allowed, so a limit of 0 still accepts a count of 0.
  if (n < 0 || n > limit)
    throw DamagedFile(
        path, "[" + section + "] " + key + " = " + std::to_string(n) + " вне допустимых пределов");
  return n;
}

std::string Text(const platform::IniFile& ini, const std::string& section, const std::string& key) {
  return ini.ReadString(section, key, "", kMaxDescriptionText);
}

}  // namespace

ValueKind KindOfType(long typeCode) {
  switch (typeCode) {
    case kNumberColumn: return ValueKind::Number;
    case kPictureColumn:
    case kBlobColumn: return ValueKind::Bytes;
    // Codes not listed above are treated as text, so an unknown type is no error.
    default: return ValueKind::Text;
  }
}

bool IsIdentifier(std::string_view name) {
  // Ranges are spelled out instead of using isalpha, so the result does not depend on the locale:
  // only ASCII letters, digits and '_' pass, and a digit cannot come first.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Fields count from 1: in "Sum#2" with '#', field 1 is "Sum", field 2 is "2" and field 3 is empty.
// An absent field and an empty one give the same result.
std::string ExtractField(std::string_view text, char delimiter, int n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int i = 1;; ++i) {
    const std::size_t end = text.find(delimiter, start);
    if (i == n)
      return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

Description ParseDescription(std::string_view iniText, const std::string& path) {
  const platform::IniFile ini = platform::IniFile::Parse(iniText);
  Description d;
  // Only an exact "+" turns the flag on; a missing key or another value leaves it off.
  d.dotMatrix = Text(ini, "Main", "DotMatrix") == "+";
  d.type = ini.ReadString("Main", "Type", "FR", kMaxDescriptionText);

  const long groups = CheckedCount(ini, "Main", "GrC", kMaxGroups, path);
  // The limit is shared by all groups: after a first group with 99990 variables, the later ones
  // may have 10 between them. Each count is checked before its loop, so nothing is built for a
  // count that is too large.
  long variablesLeft = kMaxVariables;
  for (long g = 1; g <= groups; ++g) {
    const std::string section = "Gr" + std::to_string(g);
    VariableGroup group;
    group.name = Text(ini, section, "Name");
    const long vars = CheckedCount(ini, section, "VarC", variablesLeft, path);
    variablesLeft -= vars;
    for (long v = 1; v <= vars; ++v) {
      // Keys are numbered from 1, and the name in Var1 belongs to the value in VarZn1.
      const std::string n = std::to_string(v);
      group.variables.push_back({Text(ini, section, "Var" + n), Text(ini, section, "VarZn" + n)});
    }
    d.groups.push_back(std::move(group));
  }

  const long tables = CheckedCount(ini, "Main", "TbC", kMaxTables, path);
  long columnsLeft = kMaxColumns;
  for (long k = 1; k <= tables; ++k) {
    const std::string section = "Tb" + std::to_string(k);
    TableInfo table;
    table.name = Text(ini, section, "Name");
    // An empty name fails this check too, so a table section without a name makes the whole
    // description damaged.
    if (!IsIdentifier(table.name))
      throw DamagedFile(
          path, "имя таблицы " + std::to_string(k) + " \"" + table.name + "\" не идентификатор");
    // The limit matches the cut-off in ReadCount: a number whose reading was broken off there is
    // already above it and gets refused.
    table.rowCount = CheckedCount(ini, section, "RowC", 1L << 40, path);
    const long columns = CheckedCount(ini, section, "ColC", columnsLeft, path);
    columnsLeft -= columns;
    for (long i = 1; i <= columns; ++i) {
      const std::string columnText = Text(ini, section, "C" + std::to_string(i));
      ColumnInfo column;
      column.name = ExtractField(columnText, '#', 1);
      const std::string code = ExtractField(columnText, '#', 2);
      // A column without a code is a text column. A code that does not start with a number becomes
      // 0 through strtol.
      column.typeCode = code.empty() ? long{kTextColumn} : std::strtol(code.c_str(), nullptr, 10);
      column.kind = KindOfType(column.typeCode);
      table.columns.push_back(std::move(column));
    }
    d.tables.push_back(std::move(table));
  }
  return d;
}

Description ReadDescription(const std::string& folder, const std::string& descriptionFile) {
  const std::string path = folder + descriptionFile;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // If the file cannot be opened, the text stays empty and is parsed as such: no counts, hence no
  // groups or tables, and the default type.
  if (in) text << in.rdbuf();
  return ParseDescription(text.str(), path);
}

void ExtractDescription(const std::string& folder, const std::string& dataFile,
                        const std::string& descriptionFile) {
  const std::string outPath = folder + descriptionFile;
  std::error_code ec;
  // Removed before anything can throw, so that a failure below does not leave an earlier
  // description to be taken for this one. The error code keeps a file that isn't there from
  // raising an exception.
  std::filesystem::remove(outPath, ec);
  LengthPrefixedReader reader(folder + dataFile);
  // The length stands right before the text it measures, so the two reads must stay in this order.
  const std::uint64_t length = reader.ReadLength("заголовок описания");
  std::string description;
  reader.ReadBytes(length, description, "описание");
  // The result is dropped, as the call serves only as a check. It comes before the output is
  // opened, so a damaged description creates no file.
  ParseDescription(description, reader.path());  // a damaged description names the data file
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  if (!out) throw FileOpenError(outPath, "Не удается создать файл");
  const bool written =
      std::fwrite(description.data(), 1, description.size(), out) == description.size();
  if (std::fclose(out) != 0 || !written) throw FileOpenError(outPath, "Не удается записать файл");
}

bool ReadDotMatrixFlag(const std::string& folder, const std::string& descriptionFile) {
  // The whole description is parsed for this one flag, so a bad count or table name throws here as
  // well.
  return ReadDescription(folder, descriptionFile).dotMatrix;
}

std::vector<VariableGroup> LoadReportVariables(const std::string& folder,
                                               const std::string& descriptionFile) {
  // The groups are moved out of the temporary description, not copied.
  return ReadDescription(folder, descriptionFile).groups;
}

}  // namespace quillon
