// SPDX-License-Identifier: MIT
#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  fluency::MainWindow window(fluency::platformLayout());
  window.show();
  return QApplication::exec();
}
