// SPDX-License-Identifier: MIT
// talvex: the window program. Besides the window it answers --help and --version, and says in
// one line when no window can be opened, where a terminal user would otherwise meet the
// toolkit's abort.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/measure_table.h"
#include "common/licence.h"
#include "ui/main_window.h"

namespace {

/// The help, with the number of measures that the measure table holds.
std::string helpText() {
  std::string help(
      "usage: talvex\n"
      "       talvex FOLDER\n"
      "       talvex -h | --help | -V | --version\n"
      "\n"
      "Opens the Talvex Calculator window: choose the folder of your TextGrid files with\n"
      "Browse and press START PROCESSING; the window writes measures.csv into that folder, one\n"
      "row of {measures} fluency, accuracy and complexity measures per file, and shows the "
      "run's log.\n"
      "A FOLDER given here (or dropped on the program's icon) is chosen at start. The Corpus\n"
      "menu checks the folder, makes the report page and compares two annotators.\n"
      "\n"
      "  -h, --help     show this text and exit\n"
      "  -V, --version  show the version and the licence, and exit\n"
      "\n"
      "Without a display (over ssh, on a server), talvex-cli DIR does the same run in a\n"
      "terminal. More: man talvex, man talvex-cli, and the user guide.\n");
  const std::string_view marker = "{measures}";
  help.replace(help.find(marker), marker.size(), std::to_string(fluency::kMeasureCount));
  return help;
}

constexpr std::string_view kNoDisplay =
    "talvex: no display was found; talvex-cli DIR does the same run without a window\n";

void writeTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// What the toolkit says while it connects to the window system. It is held back: when the
// connection fails, the toolkit ends the program through its fatal-message path (an abort,
// with a core dump and advice to reinstall), and one line of our own stands in for all of it.
std::vector<QByteArray> heldMessages;
QtMessageHandler toolkitHandler = nullptr;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    writeTo(stderr, kNoDisplay);
    std::_Exit(1);
  }
  (void)context;
  heldMessages.push_back(text.toLocal8Bit());
}

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      writeTo(stdout, helpText());
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      writeTo(stdout, "talvex (Talvex Calculator) " TALVEX_VERSION "\n");
      writeTo(stdout, fluency::kLicenceNotice);
      return 0;
    }
  }

  toolkitHandler = qInstallMessageHandler(holdStartupMessage);
  QApplication app(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  // The window system answered: what the toolkit said on the way is shown as usual.
  for (const QByteArray& message : heldMessages) qWarning("%s", message.constData());
  heldMessages.clear();

  fluency::MainWindow window(fluency::platformLayout());
  // A folder given to the program (a folder dropped on its icon, "Open with" in a file
  // manager) is chosen at start; anything else given is left alone.
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i].startsWith(QLatin1Char('-'))) continue;
    window.chooseFolder(QDir::fromNativeSeparators(arguments[i]));
    break;
  }
  window.show();
  return QApplication::exec();
}
