// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QPixmap>
#include <QTextStream>

#include "ui/main_window.h"

// Saves each layout of the window, as the widget itself paints it, to a PNG file, and prints
// where each element stands:
//   talvex_window_snapshot WINDOWS.png OTHER.png
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  QTextStream out(stdout);
  if (args.size() != 3) {
    QTextStream(stderr) << "usage: talvex_window_snapshot WINDOWS.png OTHER.png\n";
    return 2;
  }
  const fluency::Layout layouts[] = {fluency::Layout::Windows, fluency::Layout::Other};
  for (int i = 0; i < 2; ++i) {
    fluency::MainWindow window(layouts[i]);
    window.show();
    QCoreApplication::processEvents();
    out << args[i + 1] << '\n';
    for (const QWidget* element : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const QRect r = element->geometry();
      out << "  " << element->objectName() << ": x " << r.left() << ".." << r.right() << ", y "
          << r.top() << ".." << r.bottom() << '\n';
    }
    if (!window.grab().save(args[i + 1])) {
      QTextStream(stderr) << "cannot write " << args[i + 1] << "\n";
      return 1;
    }
  }
  return 0;
}
