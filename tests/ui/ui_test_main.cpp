// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

// The window tests need one QApplication for the whole program. Listing the tests (as CTest's
// discovery does at build time) needs none, and so no display.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
