/*
 * Backs the print tests with one process-wide pointer to the CUPS server and a fixture that gives
 * each test its own temporary folder, settings store and count of PDFs already made. A test writes
 * a style and a print file, prints, and then calls NextPdf, which waits for more files than were
 * last counted. SetCups has to run before a fixture is built, because the constructor already asks
 * the server for its files.
 */
#include "vidette/print_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/codepage.h"
#include "print/style/style_layout.h"
#include "print/testing/style_test_support.h"

namespace vidette::testing {
namespace {

tests::CupsServer* g_cups = nullptr;

}  // namespace

// Valid only between SetCups with a server and SetCups(nullptr); the pointer is dereferenced as it
// is.
tests::CupsServer& Cups() { return *g_cups; }
void SetCups(tests::CupsServer* server) { g_cups = server; }

std::string StyleKey() { return print::style::SettingsKey(print::style::kGuiVersion); }

TextLines Cp1251(const std::vector<std::string>& utf8Lines) {
  TextLines lines;
  for (const auto& l : utf8Lines)
    lines.push_back(platform::FromUtf8(platform::CodePage::Cp1251, l));
  return lines;
}

TextLines FourPageText() {
  return Cp1251({"Первая страница", "\x1b", "Вторая страница\tТАБ", "\x1b", "Третья страница",
                 "\x1b", "Четвертая страница", "конец"});
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

int PdfPageCount(const std::string& path) {
  const std::string info = CommandOutput("pdfinfo '" + path + "' 2>/dev/null");
  const auto at = info.find("Pages:");
  // 6 is the length of "Pages:", and atoi skips the blanks after it, so "Pages:   4" gives 4.
  // Without that word in the output the result is -1.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

PrintTest::PrintTest() {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/vidette-print-XXXXXX";
  dir_ = std::string(mkdtemp(pattern)) + "/";
  store_ = std::make_unique<platform::SettingsStore>(dir_ + "registry.sqlite");
  pdfsBefore_ = Cups().PdfFiles(tests::CupsServer::kPdfQueue).size();
}

PrintTest::~PrintTest() {
  // The store's database file lies in dir_, so the store is closed before the folder goes.
  store_.reset();
  std::filesystem::remove_all(dir_);
}

void PrintTest::WriteStyle(std::initializer_list<std::pair<const char*, const char*>> values) {
  print::testing::WriteCurrentStyle(*store_, tests::CupsServer::kPdfQueue, values);
}

std::string PrintTest::WriteFile(const std::string& name, const TextLines& lines) {
  const std::string path = dir_ + name;
  EXPECT_TRUE(WriteTextFile(path, lines));
  return path;
}

std::string PrintTest::NextPdf() {
  const auto pdfs = Cups().WaitForPdfFiles(tests::CupsServer::kPdfQueue, pdfsBefore_ + 1);
  pdfsBefore_ = pdfs.size();
  return pdfs.back();
}

}  // namespace vidette::testing
