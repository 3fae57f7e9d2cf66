// A second terminal in the tests of the program starts: runs one printer
// selection (mode 2) against the store VESTREL_REGISTRY names, with one
// printer installed, and writes the result to a file:
//   print-test-run-selection SELECTION-PROGRAM RESULT-FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "print/style/print_styles.h"
#include "terminal/print/program_starts.h"

namespace {

class OnePrinter : public ::print::PrinterDevice {
 public:
  std::vector<std::string> PrinterNames() override { return {"Halden_Raw"}; }
  std::string DefaultPrinterName() override { return "Halden_Raw"; }
  bool SelectPrinter(const std::string&) override { return true; }
  std::string CurrentPrinter() override { return "Halden_Raw"; }
  bool HasFont(const std::string&) override { return false; }
  ::print::PrinterFont Font() override { return {}; }
  void SetFont(const ::print::PrinterFont&) override {}
  bool SetCopies(int) override { return true; }
  bool SetOrientation(::print::PageOrientation) override { return true; }
};

class SilentUi : public ::print::StyleUi {
 public:
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  platform::SettingsStore store;
  OnePrinter printer;
  SilentUi ui;
  ::print::PrintStyles styles(store, printer, ui);
  terminal::print::ProgramStarts starts(store, styles, ui);
  if (argc < 3) return 2;
  starts.SetProgramWords(argv[1], "Vidette.exe");
  std::string title = "second";
  const int result = starts.RunPrinterSelection(2, title);
  std::ofstream(argv[2]) << "result=" << result << '\n';
  return 0;
}
