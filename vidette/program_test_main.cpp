// Main of the program tests: the CUPS server, then a private X server that
// the started programs and this process (to see their windows) share.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>

#include "tests/xvfb/xvfb_server.h"
#include "vidette/print_test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  tests::CupsServer cups;
  vidette::testing::SetCups(&cups);
  tests::XvfbServer x("1024x768x24");
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QGuiApplication app(argc, argv);
  const int rc = RUN_ALL_TESTS();
  vidette::testing::SetCups(nullptr);
  return rc;
}
