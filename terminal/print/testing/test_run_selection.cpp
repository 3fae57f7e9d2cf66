// A second terminal in the tests of the program starts: runs one printer
// selection (mode 2) against the store VESTREL_REGISTRY names, with one
// printer installed, and writes the result to a file:
//   print-test-run-selection SELECTION-PROGRAM RESULT-FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "terminal/print/program_starts.h"
#include "terminal/print/style/print_styles.h"

namespace {

class OnePrinter : public terminal::print::PrinterDevice {
 public:
  std::vector<std::string> PrinterNames() override { return {"Halden_Raw"}; }
  std::string DefaultPrinterName() override { return "Halden_Raw"; }
  bool SelectPrinter(const std::string&) override { return true; }
  std::string CurrentPrinter() override { return "Halden_Raw"; }
  bool HasFont(const std::string&) override { return false; }
  terminal::print::PrinterFont Font() override { return {}; }
  void SetFont(const terminal::print::PrinterFont&) override {}
  bool SetCopies(int) override { return true; }
  bool SetOrientation(terminal::print::PageOrientation) override { return true; }
};

class SilentUi : public terminal::print::StyleUi {
 public:
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  platform::SettingsStore store;
  OnePrinter printer;
  SilentUi ui;
  terminal::print::PrintStyles styles(store, printer, ui);
  terminal::print::ProgramStarts starts(store, styles, ui);
  if (argc < 3) return 2;
  starts.SetProgramWords(argv[1], "Vidette.exe");
  std::string title = "second";
  const int result = starts.RunPrinterSelection(2, title);
  std::ofstream(argv[2]) << "result=" << result << '\n';
  return 0;
}
