// Writes the orders report of the tests into a folder, for the server's
// benchmark:  quillon_report_files FOLDER NAME ROWS
// makes FOLDER/NAME.qpf and FOLDER/NAME.pfd.
#include <cstdlib>
#include <fstream>
#include <string>

#include "quillon/common/form_test_support.h"

int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  const std::string base = std::string(argv[1]) + "/" + argv[2];
  quillon::testing::OrdersData(std::atoi(argv[3])).Write(base + ".pfd");
  std::ofstream(base + ".qpf") << quillon::testing::OrdersTemplate();
  return 0;
}
