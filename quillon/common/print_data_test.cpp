/*
 * Checks the print-data readers from raw bytes to the values a report sees. Fixture tests write a
 * data file into a temporary folder, copy its description out, load the tables and step through
 * their rows. Two parameterised suites cover how single values are converted and how damaged files
 * are reported. The tests at the end call the description parser, the field splitter and the
 * number functions directly, without files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "quillon/common/number_text.h"
#include "quillon/common/print_data_description.h"
#include "quillon/common/print_data_error.h"
#include "quillon/common/print_data_test_support.h"
#include "quillon/common/table_rows.h"
#include "tests/temp_dir.h"

namespace quillon {
namespace {

using testing::TestPrintData;
using testing::TestTable;
using testing::Value;

// Every test gets its own folder through dir_, so the fixed names data.pfd and desc.ini do not
// clash between tests.
class PrintDataFixture : public ::testing::Test {
 protected:
  std::string folder() const { return dir_.path() + "/"; }
  void WriteData(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before a
    // reader opens it. Binary mode keeps CR, LF and NUL as given.
    std::ofstream(dir_.File("data.pfd"), std::ios::binary) << bytes;
  }
  // The order matters: LoadReportTables reads the description from desc.ini, which
  // ExtractDescription has to write first.
  ReportTables Load(char decimal = '.') {
    ExtractDescription(folder(), "data.pfd", "desc.ini");
    return LoadReportTables(folder(), folder(), "data.pfd", "desc.ini", "", decimal);
  }
  std::size_t FileCount() const {
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_.path()))
      n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  tests::TempDir dir_;
};

// One value in one column: what the report reads.
struct ValueCase {
  const char* label;
  std::string raw;
  const char* column;  // "Name#code"
  char decimal;
  std::string text;   // the column's text
  std::string bytes;  // the raw bytes (columns of kind bytes)
};

// GoogleTest finds this by argument type and names a failing case by its label instead of dumping
// the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class ValueCases : public PrintDataFixture, public ::testing::WithParamInterface<ValueCase> {};

// Text and bytes are both compared, so a text column must leave bytes empty and a picture or blob
// column must leave text empty.
TEST_P(ValueCases, ReadsAsTheReportSeesIt) {
  const ValueCase& c = GetParam();
  TestPrintData data;
  data.tables.push_back({"T", {c.column}, {{c.raw}}});
  WriteData(data.Bytes());
  ReportTables tables = Load(c.decimal);
  ASSERT_EQ(tables.tables.size(), 1u);
  TableRows& t = *tables.tables[0];
  ASSERT_TRUE(t.First());
  EXPECT_EQ(t.Value(0).text, c.text);
  EXPECT_EQ(t.Value(0).bytes, c.bytes);
}

// Raw values with a NUL inside are built with an explicit length, since a plain literal would stop
// at the NUL. Under a decimal comma 12,50 parses and is written again as 12,5, whereas 12.50 does
// not parse and keeps its final zero. Likewise 0042 keeps its zeros because type code 9 reads as
// text.
INSTANTIATE_TEST_SUITE_P(
    PrintData, ValueCases,
    ::testing::Values(
        ValueCase{"EmptyValue", "", "A#1", '.', "", ""},
        ValueCase{"HashCrLfInside", "a#b\r\nc", "A#1", '.', "a#b\r\nc", ""},
        ValueCase{"NulCutsText", std::string("ab\0cd", 5), "A#1", '.', "ab", ""},
        ValueCase{"NulCutsNumber", std::string("12\0x", 4), "A#0", '.', "12", ""},
        ValueCase{"CommaLocaleComma", "12,50", "A#0", ',', "12,5", ""},
        ValueCase{"CommaLocalePointStays", "12.50", "A#0", ',', "12.50", ""},
        ValueCase{"PointLocalePoint", "12.50", "A#0", '.', "12.5", ""},
        ValueCase{"FifteenDigits", "3.14159265358979323846", "A#0", '.', "3.14159265358979", ""},
        ValueCase{"NotANumberStays", "12 руб.", "A#0", '.', "12 руб.", ""},
        ValueCase{"MemoIsText", "длинный\r\nтекст", "A#3", '.', "длинный\r\nтекст", ""},
        ValueCase{"OtherCodeIsText", "0042", "A#9", '.', "0042", ""},
        ValueCase{"Cp1251TextToUtf8", "\xcf\xf0\xe8\xe2\xe5\xf2", "A#1", '.', "Привет", ""},
        ValueCase{"PictureKeepsEveryByte", std::string("\x89PNG\0\r\n#", 8), "A#2", '.', "",
                  std::string("\x89PNG\0\r\n#", 8)},
        ValueCase{"BlobKeepsEveryByte", std::string("\0\1\2", 3), "A#4", '.', "",
                  std::string("\0\1\2", 3)}),
    [](const auto& info) { return std::string(info.param.label); });

// Files that must be reported as damaged, with what went wrong.
struct DamageCase {
  const char* label;
  std::string bytes;
  // Matched as a substring, so the rest of the message may change without breaking the case.
  std::string reason;  // part of the message
};

// Builds a file with a correct description of two columns, A as text and B as number, and appends
// `values` untouched, so a case can cut or spoil them. One row needs two values: 1#x followed by a
// lone 1 ends inside the second length.
std::string OneTable(const std::string& values, const std::string& name = "T", int rows = 1) {
  const std::string d = "[Main]\r\nTbC=1\r\n[Tb1]\r\nName=" + name +
                        "\r\nRowC=" + std::to_string(rows) + "\r\nColC=2\r\nC1=A#1\r\nC2=B#0\r\n";
  return std::to_string(d.size()) + "#" + d + values;
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamageCases : public PrintDataFixture, public ::testing::WithParamInterface<DamageCase> {};

// The row file must be absent even when the damage comes after a good first value, so a failed
// load has to clean up what it began.
TEST_P(DamageCases, AreReportedWithTheFileAndLeaveNoRowFile) {
  WriteData(GetParam().bytes);
  try {
    Load();
    FAIL() << "no error";
  } catch (const DamagedFile& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("data.pfd"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("T_xdb_data.pfd")));
}

// Each reason is specific enough to tell the failures apart. For example, 5#ab promises five bytes
// where two remain, and the long run of nines does not fit in 64 bits. With a row count of 2 and
// values for one row, the message must name row 2.
INSTANTIATE_TEST_SUITE_P(
    PrintData, DamageCases,
    ::testing::Values(
        DamageCase{"EndsInsideHeader", "12", "внутри длины"},
        DamageCase{"HeaderBeyondFile", "500#[Main]", "больше остатка"},
        DamageCase{"EndsInsideLength", OneTable(Value("x") + "1"), "внутри длины"},
        DamageCase{"EndsInsideValue", OneTable(Value("x") + "5#ab"), "больше остатка"},
        DamageCase{"EndsBeforeLastRow", OneTable(Value("x") + Value("1"), "T", 2), "строка 2"},
        DamageCase{"LengthOverflows", OneTable(Value("x") + "99999999999999999999999#1"),
                   "слишком велика"},
        DamageCase{"LengthNotDigits", OneTable(Value("x") + "-1#1"), "не цифра"},
        DamageCase{"EmptyLength", OneTable(Value("x") + "#1"), "пуста"},
        DamageCase{"TableNameWithBlank", OneTable(Value("x") + Value("1"), "My Table"),
                   "не идентификатор"},
        DamageCase{"TableNameStartsWithDigit", OneTable(Value("x") + Value("1"), "1T"),
                   "не идентификатор"},
        DamageCase{"NegativeRowCount", OneTable("", "T", -1), "вне допустимых"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PrintDataFixture, MissingCountsGiveNoTablesAndNoVariables) {
  // Written by hand because TestPrintData puts both counts into every description, and here GrC
  // and TbC must be missing.
  const std::string d = "[Main]\r\nType=FR\r\n";
  WriteData(std::to_string(d.size()) + "#" + d);
  ReportTables tables = Load();
  EXPECT_TRUE(tables.tables.empty());
  EXPECT_TRUE(LoadReportVariables(folder(), "desc.ini").empty());
  EXPECT_FALSE(ReadDotMatrixFlag(folder(), "desc.ini"));
  EXPECT_EQ(tables.type, "FR");
}

TEST_F(PrintDataFixture, EmptyTableIsAtItsEndAndHasAnEmptyRowFile) {
  TestPrintData data;
  data.tables.push_back({"Empty", {"A#1"}, {}});
  // A second table follows the empty one to show that a table without rows takes no bytes: the
  // first value in the file, 2#b1, must land here.
  data.tables.push_back({"Next", {"B#1"}, {{"b1"}}});
  WriteData(data.Bytes());
  ReportTables tables = Load();
  ASSERT_EQ(tables.tables.size(), 2u);
  TableRows& empty = *tables.tables[0];
  EXPECT_TRUE(empty.Eof());
  EXPECT_FALSE(empty.First());
  EXPECT_FALSE(empty.Next());
  EXPECT_EQ(std::filesystem::file_size(empty.RowFileName()), 0u);
  ASSERT_TRUE(tables.tables[1]->First());
  EXPECT_EQ(tables.tables[1]->Value(0).text, "b1");
}

// Walks three rows forward, back and past the end. After the last row RowNo() is 3, one beyond the
// last index, and a single Prior() returns to row 2; PrintDataSource::moveLast() depends on that
// step.
TEST_F(PrintDataFixture, RowsStepBackOneAndLeaveTheEndAgain) {
  TestPrintData data;
  data.tables.push_back({"T", {"N#0", "Name#1"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}}});
  WriteData(data.Bytes());
  ReportTables tables = Load();
  TableRows& t = *tables.tables[0];
  EXPECT_EQ(t.RowFileName(), folder() + "T_xdb_data.pfd");
  ASSERT_TRUE(t.First());
  ASSERT_TRUE(t.Next());
  EXPECT_EQ(t.Value(1).text, "b");
  ASSERT_TRUE(t.Prior());  // a page break: one row back shows that row
  EXPECT_EQ(t.RowNo(), 0);
  EXPECT_EQ(t.Value(1).text, "a");
  EXPECT_FALSE(t.Prior());  // only one row is kept
  ASSERT_TRUE(t.Next());
  EXPECT_EQ(t.Value(1).text, "b");
  ASSERT_TRUE(t.Next());
  EXPECT_EQ(t.Value(1).text, "c");
  EXPECT_FALSE(t.Next());
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RowNo(), 3);
  ASSERT_TRUE(t.Prior());  // back from the end of data
  EXPECT_EQ(t.RowNo(), 2);
  EXPECT_EQ(t.Value(1).text, "c");
  ASSERT_TRUE(t.First());  // a second run reads from the start
  EXPECT_EQ(t.Value(0).text, "1");
}

TEST_F(PrintDataFixture, ColumnNamesIgnoreLetterCase) {
  TestPrintData data;
  data.tables.push_back({"T", {"summa#0", "имя#1"}, {{"1", "x"}}});
  WriteData(data.Bytes());
  ReportTables tables = Load();
  EXPECT_EQ(tables.tables[0]->ColumnIndex("SUMMA"), 0);
  // A Cyrillic name is included because folding ASCII letters alone would pass the check above and
  // fail this one.
  EXPECT_EQ(tables.tables[0]->ColumnIndex("ИМЯ"), 1);
  EXPECT_EQ(tables.tables[0]->ColumnIndex("other"), -1);
}

TEST_F(PrintDataFixture, RowFilesGoWithTheirTablesAndTheDataFileStays) {
  TestPrintData data;
  data.tables.push_back({"T", {"A#1"}, {{"x"}}});
  WriteData(data.Bytes());
  {
    ReportTables tables = Load();
    EXPECT_TRUE(std::filesystem::exists(dir_.File("T_xdb_data.pfd")));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("T_xdb_data.pfd")));
  EXPECT_EQ(FileCount(), 2u);  // the data and description files, the caller's to delete
}

// The apostrophes must come back as part of the value, and a variable with nothing after the
// equals sign must still be listed, with an empty value.
TEST_F(PrintDataFixture, VariablesKeepApostrophesAndOrder) {
  TestPrintData data;
  data.main = "DotMatrix=+\r\nType=Other\r\n";
  data.groups.push_back({"Шапка", {{"Org", "ООО 'Ромашка'"}, {"Date", "01.02.2024"}}});
  data.groups.push_back({"Low", {{"X", ""}}});
  WriteData(data.Bytes());
  ReportTables tables = Load();
  EXPECT_EQ(tables.type, "Other");
  EXPECT_TRUE(ReadDotMatrixFlag(folder(), "desc.ini"));
  const auto groups = LoadReportVariables(folder(), "desc.ini");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "Шапка");
  ASSERT_EQ(groups[0].variables.size(), 2u);
  EXPECT_EQ(groups[0].variables[0].name, "Org");
  EXPECT_EQ(groups[0].variables[0].value, "ООО 'Ромашка'");
  EXPECT_EQ(groups[1].variables[0].value, "");
}

TEST_F(PrintDataFixture, NoDataFileGivesNoTables) {
  // The description is written directly, as ExtractDescription cannot produce one without a data
  // file. It names a table, so the empty result below comes from the absent data file and not from
  // an empty description.
  std::ofstream(dir_.File("desc.ini")) << "[Main]\r\nTbC=1\r\n[Tb1]\r\nName=T\r\n";
  EXPECT_TRUE(LoadReportTables(folder(), folder(), "none.pfd", "desc.ini", "", '.').tables.empty());
  EXPECT_THROW(ExtractDescription(folder(), "none.pfd", "desc.ini"), FileOpenError);
}

// The count 0x1 reads as one table. In a#0#extra only the first two fields matter, giving the name
// a and number type; b has no code and falls back to text.
TEST(PrintDataDescription, CountsReadHexAndDefaultTypeIsText) {
  const Description d = ParseDescription(
      "[Main]\r\nTbC=0x1\r\n[Tb1]\r\nName=T_1\r\nRowC=0\r\nColC=2\r\nC1=a#0#extra\r\nC2=b\r\n",
      "x");
  ASSERT_EQ(d.tables.size(), 1u);
  ASSERT_EQ(d.tables[0].columns.size(), 2u);
  EXPECT_EQ(d.tables[0].columns[0].name, "a");
  EXPECT_EQ(d.tables[0].columns[0].kind, ValueKind::Number);
  EXPECT_EQ(d.tables[0].columns[1].kind, ValueKind::Text);
}

// Counts are bounded in sum, so that a short description cannot ask for
// millions of columns or variables.
TEST(PrintDataDescription, ColumnsAndVariablesAreBoundedOverAllTablesAndGroups) {
  struct Case {
    const char* label;
    std::string text;
    bool damaged;
  };
  // Only the counts are written, with no column lines, so the bound has to act on the number
  // claimed and not on the columns found.
  auto tables = [](long first, long second) {
    return "[Main]\nTbC=2\n[Tb1]\nName=A\nColC=" + std::to_string(first) +
           "\n[Tb2]\nName=B\nColC=" + std::to_string(second) + "\n";
  };
  auto groups = [](long first, long second) {
    return "[Main]\nGrC=2\n[Gr1]\nVarC=" + std::to_string(first) +
           "\n[Gr2]\nVarC=" + std::to_string(second) + "\n";
  };
  // Each count passes on its own, so only a running sum can catch the damaged cases: 5000 + 5001
  // exceeds 10000, and 60000 + 40001 exceeds 100000.
  for (const Case& c : {Case{"columns at the bound", tables(5000, 5000), false},
                        Case{"columns beyond it", tables(5000, 5001), true},
                        Case{"variables at the bound", groups(60000, 40000), false},
                        Case{"variables beyond it", groups(60000, 40001), true}}) {
    if (!c.damaged) {
      EXPECT_NO_THROW(ParseDescription(c.text, "x")) << c.label;
      continue;
    }
    try {
      ParseDescription(c.text, "x");
      ADD_FAILURE() << c.label << ": no error";
    } catch (const DamagedFile& e) {
      EXPECT_NE(std::string(e.what()).find("вне допустимых"), std::string::npos)
          << c.label << ": " << e.what();
    }
  }
}

// Neighbouring delimiters enclose an empty field that still counts, so in a##c the third field is
// c. An empty field and a missing one give the same result, as a# and abc show for n = 2.
TEST(PrintDataDescription, ExtractFieldCases) {
  struct Case {
    const char* text;
    int n;
    const char* expected;
  };
  for (const Case& c :
       {Case{"a#b#c", 1, "a"}, Case{"a#b#c", 3, "c"}, Case{"a#b#c", 4, ""}, Case{"abc", 1, "abc"},
        Case{"abc", 2, ""}, Case{"", 1, ""}, Case{"a##c", 2, ""}, Case{"a#", 2, ""}})
    EXPECT_EQ(ExtractField(c.text, '#', c.n), c.expected) << c.text << " " << c.n;
}

// Blanks around the number are accepted, but the other decimal mark is not. In binary 0.1 + 0.2 is
// slightly more than 0.3, and formatting must round that excess away.
TEST(NumberText, ParsesOnlyTheLocaleNotation) {
  EXPECT_EQ(ParseLocaleNumber(" -1,5e3 ", ','), -1500.0);
  EXPECT_FALSE(ParseLocaleNumber("1.5", ','));
  EXPECT_FALSE(ParseLocaleNumber("1,5", '.'));
  EXPECT_FALSE(ParseLocaleNumber("", '.'));
  EXPECT_EQ(FormatGeneral(100000000000000000000.0, '.'), "1e+20");
  EXPECT_EQ(FormatGeneral(0.1 + 0.2, ','), "0,3");
}

}  // namespace
}  // namespace quillon
