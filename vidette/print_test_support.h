// The shared pieces of the printing tests: one private CUPS server for the
// test binary (started before the application object, so every thread sees
// it), a private folder and settings store per test, a print file written
// in code page 1251, and reading the PDFs the PDF queue makes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/cups/cups_server.h"
#include "vidette/text_lines.h"

namespace vidette::testing {

tests::CupsServer& Cups();
// Set by the test binary's main, which starts the server.
void SetCups(tests::CupsServer* server);

// The GUI terminal's settings key, where the tests put their style.
std::string StyleKey();

// A print file of four pages cut by ESC lines; page 2 has a TAB.
TextLines FourPageText();
// Lines given in UTF-8, as the file holds them in code page 1251.
TextLines Cp1251(const std::vector<std::string>& utf8Lines);

// Number of pages of a PDF (pdfinfo).
int PdfPageCount(const std::string& path);

// Runs a command through the shell and returns its standard output.
std::string CommandOutput(const std::string& command);

class PrintTest : public ::testing::Test {
 protected:
  PrintTest();
  ~PrintTest() override;

  // Makes "Default_Document" current with the PDF queue and these values.
  void WriteStyle(std::initializer_list<std::pair<const char*, const char*>> values = {});
  // Writes lines with CR LF into the private folder.
  std::string WriteFile(const std::string& name, const TextLines& lines);
  // Waits for the next PDF of the PDF queue and returns its path.
  std::string NextPdf();

  std::string dir_;  // private folder, trailing '/'
  std::unique_ptr<platform::SettingsStore> store_;
  std::size_t pdfsBefore_ = 0;
};

}  // namespace vidette::testing
