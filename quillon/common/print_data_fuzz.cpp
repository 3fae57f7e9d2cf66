// libFuzzer target: a print-data file through the readers the client uses,
// from a private folder: the description copied out, the tables' row files
// written, every row read front to back with one step back, the report's
// field names. A damaged file raises DamagedFile and leaves no row file;
// any other exception or a crash is a fault. A file that reads gives no
// more values than its bytes can hold, and its row files go with the
// tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillon/common/print_data_description.h"
#include "quillon/common/print_data_error.h"
#include "quillon/common/report_fields.h"
#include "quillon/common/table_rows.h"

namespace {

namespace fs = std::filesystem;

// Rows stepped through per table: a table without columns may claim any
// number of rows, none of which is in the file.
constexpr std::int64_t kRowsToStep = 1000;

// A private folder for the process's run, removed at its end.
struct PrivateFolder {
  PrivateFolder() {
    std::string pattern = (fs::temp_directory_path() / "print_data_fuzz.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    path = pattern + "/";
  }
  ~PrivateFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

const std::string& Folder() {
  static const PrivateFolder folder;
  return folder.path;
}

// Only the data file and the description may stay in the folder.
void ExpectNoRowFiles() {
  for (const auto& e : fs::directory_iterator(Folder())) {
    const std::string name = e.path().filename().string();
    if (name != "data.pfd" && name != "desc.ini") __builtin_trap();
  }
}

void ReadAll(std::size_t fileSize) {
  quillon::ExtractDescription(Folder(), "data.pfd", "desc.ini");
  quillon::ReportTables tables =
      quillon::LoadReportTables(Folder(), Folder(), "data.pfd", "desc.ini", "", ',');
  std::vector<quillon::TableInfo> infos;
  std::uint64_t values = 0;
  for (const auto& t : tables.tables) {
    infos.push_back(t->info());
    if (!t->columns().empty()) values += std::uint64_t(t->RowCount()) * t->columns().size();
    std::uint64_t bytes = 0;
    std::int64_t stepped = 0;
    for (bool more = t->First(); more && stepped < kRowsToStep; more = t->Next(), ++stepped) {
      for (std::size_t i = 0; i < t->columns().size(); ++i)
        bytes += t->Value(int(i)).text.size() + t->Value(int(i)).bytes.size();
      if (stepped == 1 && (!t->Prior() || t->RowNo() != 0 || !t->Next())) __builtin_trap();
    }
    if (stepped < kRowsToStep && !t->Eof()) __builtin_trap();
    // Texts from code page 1251 grow to at most three bytes a byte.
    if (bytes > 3 * fileSize) __builtin_trap();
  }
  // Every value takes at least "0#".
  if (values > fileSize / 2) __builtin_trap();
  const auto groups = quillon::LoadReportVariables(Folder(), "desc.ini");
  quillon::ReportFields(infos, quillon::MainTableIndex(infos, "T"), groups);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(Folder() + "data.pfd", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) __builtin_trap();
  }
  try {
    ReadAll(size);
  } catch (const quillon::DamagedFile&) {
  }
  ExpectNoRowFiles();
  return 0;
}
