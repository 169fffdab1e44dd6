// SPDX-License-Identifier: MIT
// talvex_window_run DIR: one run through the window, as a user makes it: Browse answers with
// DIR, then a click on START PROCESSING; the program ends when the run does. Run it with
// QT_QPA_PLATFORM=offscreen to time the window's run, log included, without a display.

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <cstdio>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: talvex_window_run DIR\n", stderr);
    return 2;
  }
  fluency::MainWindow window(fluency::platformLayout());
  window.show();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  window.setFolderChooser([folder] { return folder; });
  window.browseForFolder();
  QObject::connect(&window, &fluency::MainWindow::runFinished, &app, &QCoreApplication::quit);
  window.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
  return QCoreApplication::exec();
}
