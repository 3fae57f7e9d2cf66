// Main of the print tests: the CUPS server comes first, then the widget
// application; listing the tests (CTest's discovery) needs neither.
#include <gtest/gtest.h>

#include <QApplication>

#include "vidette/print_test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  tests::CupsServer cups;
  vidette::testing::SetCups(&cups);
  QApplication app(argc, argv);
  const int rc = RUN_ALL_TESTS();
  vidette::testing::SetCups(nullptr);
  return rc;
}
