// SPDX-License-Identifier: MIT
// The window as Windows code runs it: the Windows layout chosen by the platform, its fonts as
// the system resolves them, the run over "C:" before any Browse, and folders in the Windows
// forms.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/windows_text.h"
#include "test_support.h"
#include "ui/main_window.h"

namespace fluency {
namespace {

std::string dataFile() { return testing::textGrid(testing::workedExampleTiers()); }

/// The window the platform chooses, shown (offscreen) so that its widgets are laid out.
std::unique_ptr<MainWindow> shownWindow() {
  auto window = std::make_unique<MainWindow>(platformLayout());
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  return window;
}

template <typename T>
T& child(MainWindow& window, const char* name) {
  T* found = window.findChild<T*>(QLatin1String(name));
  if (found == nullptr) throw std::runtime_error(std::string("no element named ") + name);
  return *found;
}

QString logText(MainWindow& window) {
  return child<QPlainTextEdit>(window, "messageLog").toPlainText();
}

/// Clicks the start button and waits for the run, which goes on a worker thread, to end.
void start(MainWindow& window) {
  QSignalSpy finished(&window, &MainWindow::runFinished);
  QTest::mouseClick(&child<QPushButton>(window, "startButton"), Qt::LeftButton);
  EXPECT_TRUE(finished.wait(60000)) << "the run did not end";
}

/// A file's bytes, or "(missing)".
QByteArray bytesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(missing)";
  return file.readAll();
}

bool writeFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
         static_cast<qint64>(bytes.size());
}

/// The table of one run over the worked example as s01.TextGrid: CR LF line ends.
void expectOneRowTable(const QString& table) {
  const QByteArray bytes = bytesOf(table);
  const QList<QByteArray> lines = bytes.split('\n');
  ASSERT_EQ(lines.size(), 3) << bytes.toStdString();
  EXPECT_TRUE(lines[0].startsWith("Subj,1. total response time,"));
  EXPECT_TRUE(lines[0].endsWith("\r"));
  const std::string row = "\"=\"\"s01\"\"\"," + std::string(testing::kWorkedExampleValues) + "\r";
  EXPECT_EQ(lines[1].toStdString(), row);
  EXPECT_TRUE(lines[2].isEmpty());
}

TEST(WindowsWindow, ThePlatformChoosesTheWindowsLayoutStartingAtC) {
  EXPECT_EQ(platformLayout(), Layout::Windows);
  auto window = shownWindow();
  EXPECT_EQ(window->folder(), QStringLiteral("C:"));
  EXPECT_EQ(child<QLineEdit>(*window, "folderField").text(), QStringLiteral("C:"));
  EXPECT_EQ(child<QLabel>(*window, "subtitle").text(),
            QStringLiteral("A Tool for Calculating Talvex Measures"));
}

TEST(WindowsWindow, TheLayoutsFontsResolveAsOnWindows) {
  auto window = shownWindow();
  // Windows has no Helvetica: it stands for Arial there.
  struct Named {
    const char* name;
    int points;
  };
  for (const Named& row : {Named{"heading", 16}, Named{"subtitle", 12}}) {
    SCOPED_TRACE(row.name);
    const QFontInfo resolved(child<QLabel>(*window, row.name).font());
    EXPECT_EQ(resolved.family().toStdString(), "Arial");
    EXPECT_EQ(resolved.pointSize(), row.points);
  }
  // The rest keep the system's own font, which writes Latin text, whatever font it is.
  const QString system = QFontInfo(QApplication::font()).family();
  EXPECT_TRUE(QFontDatabase::writingSystems(system).contains(QFontDatabase::Latin))
      << system.toStdString();
  EXPECT_FALSE(QFontDatabase::isPrivateFamily(system));
  for (const char* name : {"credit", "instruction", "fieldLabel", "browseButton", "startButton",
                           "folderField", "messageLog"}) {
    SCOPED_TRACE(name);
    QWidget& element = child<QWidget>(*window, name);
    EXPECT_EQ(QFontInfo(element.font()).family().toStdString(), system.toStdString());
  }
}

TEST(WindowsWindow, StartBeforeAnyBrowseRunsOverTheCurrentFolderOfDriveC) {
  // The run writes into drive C's current folder: only where drive C is a scratch one.
  if (std::getenv("TALVEX_SCRATCH_DRIVE_C") == nullptr) {
    GTEST_SKIP() << "set TALVEX_SCRATCH_DRIVE_C where drive C is a throw-away folder";
  }
  wchar_t full[MAX_PATH + 1] = {};
  ASSERT_GT(GetFullPathNameW(L"C:", MAX_PATH + 1, full, nullptr), 0u);
  QString folder = QDir::fromNativeSeparators(QString::fromWCharArray(full));
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  ASSERT_FALSE(QFile::exists(folder + QStringLiteral("measures.csv")));
  ASSERT_TRUE(writeFile(folder + QStringLiteral("s01.TextGrid"), dataFile()));

  auto window = shownWindow();
  start(*window);
  EXPECT_EQ(logText(*window), QStringLiteral("Working on s01.TextGrid\nAll done."));
  expectOneRowTable(folder + QStringLiteral("measures.csv"));
  QFile::remove(folder + QStringLiteral("s01.TextGrid"));
  QFile::remove(folder + QStringLiteral("measures.csv"));
}

TEST(WindowsWindow, BrowseAnswersInTheWindowsFormsRunWhereTheyPoint) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("s01.TextGrid")), dataFile()));
  const QString native = QDir::toNativeSeparators(dir.path());
  struct Row {
    const char* why;
    QString answer;
    QString folder;
  };
  const std::vector<Row> rows = {
      {"a folder ending in \\ stays as it is", native + QLatin1Char('\\'),
       native + QLatin1Char('\\')},
      {"a folder without separator gets /", native, native + QLatin1Char('/')},
      {"Qt's own form gets /", dir.path(), dir.path() + QLatin1Char('/')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    QFile::remove(dir.filePath(QStringLiteral("measures.csv")));
    auto window = shownWindow();
    window->setFolderChooser([&row] { return row.answer; });
    QTest::mouseClick(&child<QPushButton>(*window, "browseButton"), Qt::LeftButton);
    EXPECT_EQ(window->folder(), row.folder);
    EXPECT_EQ(child<QLineEdit>(*window, "folderField").text(), row.folder);
    start(*window);
    EXPECT_EQ(logText(*window), QStringLiteral("Working on s01.TextGrid\nAll done."));
    expectOneRowTable(dir.filePath(QStringLiteral("measures.csv")));
  }
}

}  // namespace
}  // namespace fluency
