// SPDX-License-Identifier: MIT
// The window's menu, its check, report and agreement, and its status line, driven in-process;
// what the window writes is compared byte for byte with what talvex-cli writes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/corpus_dialogs.h"
#include "ui/main_window.h"

namespace fluency {
namespace {

using fluency::testing::Tier;

// Builds one small data file. The second syllable can be moved: 0.8 lies in the sounding stretch 0
// to 1.2, while 1.3 falls into the silent pause 1.2 to 1.5. Without the DYSF tier the file cannot
// be analysed, which the tests use to get an error.
std::string grid(bool withDysf, const char* syllable = "0.8") {
  std::vector<Tier> tiers{fluency::testing::pointTier("SYLL", {"0.3", syllable, "1.6", "2.4"}),
                          fluency::testing::intervalTier("PAUS", {{"0", "1.2", "sounding"},
                                                                  {"1.2", "1.5", "silent"},
                                                                  {"1.5", "2", "fp"},
                                                                  {"2", "3", "sounding"}}),
                          fluency::testing::intervalTier("ASUN", {{"0", "3", "e-2"}})};
  if (withDysf) {
    // Added before SENT, so the order of the other tiers is the same with and without it.
    tiers.push_back(
        fluency::testing::intervalTier("DYSF", {{"0", "0.2", ""}, {"0.2", "0.5", "RP"}}));
  }
  tiers.push_back(fluency::testing::intervalTier("SENT", {{"0", "3", "S"}}));
  return fluency::testing::textGrid(tiers);
}

// The limit for one wait, whether on a signal or on the command-line program; a wait ends as soon
// as its event comes.
constexpr int kTimeoutMs = 60000;

/// A folder of data files; path() ends with "/" as a chosen folder does.
class Folder {
 public:
  // QTemporaryDir gives its path without a trailing slash, so it is added here.
  QString path() const { return dir_.path() + QLatin1Char('/'); }
  void write(const QString& name, const std::string& text) const {
    QFile file(path() + name);
    // A failed ASSERT leaves this function only; the calling test goes on, but is marked as
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  QByteArray read(const QString& name) const {
    // An absent file reads as "(missing)", which tells it from an empty one. Two absent files
    // therefore compare equal, so a test that needs a file to exist has to check that as well.
    QFile file(path() + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

 private:
  // Removes the folder and its files when the object goes out of scope.
  QTemporaryDir dir_;
};

struct Cli {
  int status;
  QByteArray out;
  QByteArray err;
};

// Runs the command-line program to its end and collects what it printed. The arguments go over as
// a list without a shell, so a path with spaces stays one argument.
Cli runCli(const QStringList& arguments) {
  QProcess cli;
  cli.start(QStringLiteral(TALVEX_CLI), arguments);
  // Also fails when the program cannot be started, since nothing then finishes.
  EXPECT_TRUE(cli.waitForFinished(kTimeoutMs));
  return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}

// Like Folder::read, but for a full path, as the outputs often lie outside the data folder.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

/// The window, shown offscreen, with every question and every opening answered here.
class Window {
 public:
  // The two callbacks replace the save dialog and the desktop's opener, so no test waits for a
  // person or starts another program. They capture this, so the object must stay where it was
  // built.
  Window() : window_(std::make_unique<MainWindow>(platformLayout())) {
    // saveAnswer is read when the window asks, not now: a test sets it before it triggers the
    // action that needs a file name.
    window_->setSaveChooser([this](const QString&, const QString&) { return saveAnswer; });
    window_->setUrlOpener([this](const QUrl& url) {
      // Returning true reports the opening as successful; the URL is just recorded.
      opened.push_back(url);
      return true;
    });
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  MainWindow* operator->() { return window_.get(); }
  MainWindow& operator*() { return *window_; }

  QAction& action(const char* name) {
    // Looks the action up by its object name, so renaming the object in the window breaks the
    // tests that use it. The throw names the absent object in the failure, where a null pointer
    // would crash the run.
    auto* found = window_->findChild<QAction*>(QLatin1String(name));
    if (found == nullptr) throw std::runtime_error(name);
    return *found;
  }
  template <typename T>
  T& child(const char* name) {
    auto* found = window_->findChild<T*>(QLatin1String(name));
    if (found == nullptr) throw std::runtime_error(name);
    return *found;
  }
  /// Triggers the action and waits for the signal that ends its work.
  template <typename Signal>
  void trigger(const char* name, Signal finished) {
    // The spy has to exist before the action starts. wait() counts signals from its own start on,
    // so this works for actions that finish later through the event loop, not for one that emits
    // before trigger() returns.
    QSignalSpy spy(window_.get(), finished);
    action(name).trigger();
    ASSERT_TRUE(spy.wait(kTimeoutMs)) << name << " did not end";
  }
  void run() {
    QSignalSpy spy(window_.get(), &MainWindow::runFinished);
    // Goes through a real mouse click, so a disabled button fails the test by running into the
    // time limit.
    QTest::mouseClick(&child<QPushButton>("startButton"), Qt::LeftButton);
    ASSERT_TRUE(spy.wait(kTimeoutMs)) << "the run did not end";
  }

  QString saveAnswer;
  // Grows with each opening; a test that counts a later step's openings clears it first.
  std::vector<QUrl> opened;

 private:
  // Declared last and so destroyed first: saveAnswer and opened, which the callbacks use, outlive
  // the window.
  std::unique_ptr<MainWindow> window_;
};

/// Answers the next message box that opens with its first button; gives its text.
std::shared_ptr<QString> closeNextMessageBox() {
  // Shared with the timer's callback, which fills it after this function has returned. It stays
  // empty if no box opens.
  auto text = std::make_shared<QString>();
  // Must be armed before the action that opens the box, because a modal box keeps that call from
  // returning; the timer still fires inside the box's own event loop. It polls every 20 ms and
  // stops after the first box.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // Skips other top-level windows and boxes that exist but are not shown.
      if (box == nullptr || !box->isVisible()) continue;
      *text = box->text();
      // Ends the box with result 0, which lets the blocked call go on.
      box->done(0);
      timer->stop();
      // Deferred, since the timer is still in the middle of calling this function.
      timer->deleteLater();
      return;
    }
  });
  timer->start();
  return text;
}

TEST(WindowMenus, StandAboveTheDesignedAreaWithMnemonicsAndTheStatusLineBelow) {
  Window w;
  QMenuBar& bar = w.child<QMenuBar>("menuBar");
  QStringList titles;
  for (QAction* menu : bar.actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Corpus", "&Help"}));
  const char* actions[] = {
      "chooseFolderAction", "openTableFolderAction", "quitAction",  "checkAction",
      "reportAction",       "agreementAction",       "guideAction", "aboutAction"};
  for (const char* name : actions) {
    SCOPED_TRACE(name);
    // Qt marks the mnemonic letter with "&" in the text, so its presence is what makes the item
    // reachable by keyboard.
    EXPECT_TRUE(w.action(name).text().contains(QLatin1Char('&'))) << "a mnemonic";
  }
  // Compared through the standard keys, whose actual combination depends on the platform.
  EXPECT_EQ(w.action("chooseFolderAction").shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(w.action("guideAction").shortcut(), QKeySequence(QKeySequence::HelpContents));

  // The designed 600 x 500 area keeps its size; the window grows by the bar and the status line.
  QWidget& area = w.child<QWidget>("designArea");
  QWidget& status = w.child<QWidget>("statusLine");
  EXPECT_EQ(area.size(), QSize(600, 500));
  // A native menu bar, as on macOS, lies outside the window and takes no height from it.
  EXPECT_EQ(area.y(), bar.isNativeMenuBar() ? 0 : bar.height());
  // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the status line
  // starts one below: an area at y = 20 ends at 519 and the line starts at 520.
  EXPECT_EQ(status.y(), area.geometry().bottom() + 1);
  EXPECT_EQ(w->size(), QSize(600, area.y() + 500 + status.height()));

  // Every control that acts or shows a state has a name for a screen reader.
  for (QWidget* control : w->findChildren<QWidget*>()) {
    if (qobject_cast<QPushButton*>(control) == nullptr &&
        qobject_cast<QLineEdit*>(control) == nullptr &&
        qobject_cast<QPlainTextEdit*>(control) == nullptr) {
      continue;
    }
    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
  }
}

TEST(WindowCheck, ListsTheFindingsErrorsFirstAsTalvexCliDoes) {
  Folder folder;
  folder.write("a.TextGrid", grid(true, "1.3"));  // a syllable inside a silent pause: a slip
  // No DYSF tier: this is the finding of severity error that must come first in the list.
  folder.write("b.TextGrid", grid(false));
  folder.write("c.textgrid", grid(true));
  Window w;
  w->chooseFolder(folder.path());
  w.trigger("checkAction", &MainWindow::checkFinished);

  FindingsWindow* findings = w->findingsWindow();
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(findings->isVisible());
  QTreeWidget& list = *findings->list();
  // A lower bound, because the exact number of findings is compared with the command line's
  // further down; it also guards the access to the first item.
  ASSERT_GE(list.topLevelItemCount(), 3);
  EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("error"));
  EXPECT_TRUE(list.topLevelItem(0)->text(0).endsWith(QStringLiteral("b.TextGrid")));
  EXPECT_TRUE(list.isSortingEnabled());

  // The same lines as talvex-cli --check, in the list's order (errors first).
  const Cli cli = runCli({QStringLiteral("--check"), folder.path()});
  EXPECT_EQ(cli.status, 1);
  // Dropping empty parts removes the one after the final line end, so takeLast() gives the summary
  // and leaves the findings.
  QStringList cliLines = QString::fromUtf8(cli.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QString summary = cliLines.takeLast();
  EXPECT_EQ(findings->findChild<QLabel*>(QStringLiteral("findingsSummary"))->text(), summary);
  EXPECT_EQ(w->statusText(), summary);
  QStringList windowLines =
      findings->findingsText(false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_EQ(windowLines.takeLast(), summary);
  // Both lists are sorted before comparing, because the window puts errors first and need not keep
  // the program's order. Every line, repeated ones included, must still match.
  QStringList sortedCli = cliLines;
  std::sort(sortedCli.begin(), sortedCli.end());
  QStringList sortedWindow = windowLines;
  std::sort(sortedWindow.begin(), sortedWindow.end());
  EXPECT_EQ(sortedWindow, sortedCli);

  // Sorting by line keeps every row; Enter on a finding opens its file.
  list.sortByColumn(1, Qt::DescendingOrder);
  EXPECT_EQ(list.topLevelItemCount(), windowLines.size());
  // Sorting by severity brings the error in b.TextGrid back to the top, so that it is the file
  // expected to open.
  list.sortByColumn(2, Qt::AscendingOrder);
  list.setCurrentItem(list.topLevelItem(0));
  // Emits the signal that a key press or double click would cause, without depending on the
  // platform's activation key.
  emit list.itemActivated(list.topLevelItem(0), 0);
  ASSERT_EQ(w.opened.size(), 1U);
  EXPECT_EQ(w.opened[0].toLocalFile(), QDir(folder.path()).absoluteFilePath("b.TextGrid"));

  // Copied and saved as the same text.
  list.clearSelection();
  findings->findChild<QPushButton*>(QStringLiteral("copyFindings"))->click();
  EXPECT_EQ(QApplication::clipboard()->text(), findings->findingsText(false));
  QTemporaryDir out;
  w.saveAnswer = out.path() + QStringLiteral("/check.txt");
  findings->findChild<QPushButton*>(QStringLiteral("saveFindings"))->click();
  EXPECT_EQ(QString::fromUtf8(readFile(w.saveAnswer)), findings->findingsText(false));
}

TEST(WindowRun, WritesTheTableAsTalvexCliAndSaysWhereAndHowManyRows) {
  Folder folder;
  // Both programs write measures.csv into the data folder, so each gets its own folder with the
  // same files; in one folder the second run would replace the first table.
  Folder cliFolder;
  for (const Folder* f : {&folder, &cliFolder}) {
    f->write("s01.TextGrid", grid(true));
    f->write("s02.TextGrid", grid(true, "1.9"));
    // The lower-case ending keeps this file out of the analysis: the status says 2 of 2 files, and
    // this one is the name skipped.
    f->write("s03.textgrid", grid(true));
  }
  Window w;
  w->chooseFolder(folder.path());
  w.run();
  const Cli cli = runCli({cliFolder.path()});
  EXPECT_EQ(cli.status, 0);
  EXPECT_EQ(folder.read("measures.csv"), cliFolder.read("measures.csv"));

  const QString status = w->statusText();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Done: 2 of 2 data files analysed.\nTable: ")))
      << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("measures.csv, 2 rows.")));
  EXPECT_TRUE(status.contains(QStringLiteral("1 name skipped")));
  // Asks whether the button would show inside the window, whatever the state of the window itself.
  EXPECT_TRUE(w.child<QPushButton>("skippedButton").isVisibleTo(&*w));
  QPushButton& open = w.child<QPushButton>("openFolderButton");
  ASSERT_TRUE(open.isVisibleTo(&*w));
  open.click();
  ASSERT_EQ(w.opened.size(), 1U);
  // Compared as QDir values, so that a trailing slash in one of the paths does not matter.
  EXPECT_EQ(QDir(w.opened[0].toLocalFile()), QDir(folder.path()));
}

TEST(WindowRun, AStoppedRunSaysWhereAndHowManyFilesWereNotAnalysed) {
  Folder folder;
  // The only file lacks its DYSF tier, so the run stops at once and 1 of 1 files is left over.
  folder.write("bad.TextGrid", grid(false));
  Window w;
  w->chooseFolder(folder.path());
  w.run();
  // The log as designed: the diagnostic, then "All done.".
  const QString log = w.child<QPlainTextEdit>("messageLog").toPlainText();
  EXPECT_TRUE(log.endsWith(QStringLiteral(" DYSF tier not found\nAll done."))) << log.toStdString();
  const QString status = w->statusText();
  EXPECT_TRUE(status.startsWith(
      QStringLiteral("STOPPED at bad.TextGrid: 1 of 1 data files were not analysed.")))
      << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("Check folder")));
  EXPECT_FALSE(w.child<QLabel>("statusIcon").pixmap().isNull()) << "an icon, not colour alone";
  QPushButton& check = w.child<QPushButton>("statusCheckButton");
  ASSERT_TRUE(check.isVisibleTo(&*w));
  // Set up before the click, as the button in the status line must start a real check that ends
  // with its own signal.
  QSignalSpy checked(&*w, &MainWindow::checkFinished);
  check.click();
  EXPECT_TRUE(checked.wait(kTimeoutMs));
}

TEST(WindowReport, WritesThePageAsTalvexCliAndOpensIt) {
  Folder folder;
  folder.write("s01.TextGrid", grid(true));
  folder.write("s02.TextGrid", grid(true, "1.3"));
  QTemporaryDir out;
  Window w;
  w->chooseFolder(folder.path());
  w.saveAnswer = out.path() + QStringLiteral("/window.html");
  // The report ends with runFinished like a plain run, and it writes measures.csv too, which is
  // read below.
  w.trigger("reportAction", &MainWindow::runFinished);
  ASSERT_EQ(w.opened.size(), 1U);
  EXPECT_EQ(w.opened[0].toLocalFile(), w.saveAnswer);
  // Kept before the command line runs, because that run writes the same file again; the last
  // comparison shows that both wrote the same bytes.
  const QByteArray table = folder.read("measures.csv");

  const QString cliPage = out.path() + QStringLiteral("/cli.html");
  const Cli cli = runCli({QStringLiteral("--report"), cliPage, folder.path()});
  EXPECT_EQ(cli.status, 0);
  EXPECT_EQ(readFile(w.saveAnswer), readFile(cliPage));
  EXPECT_EQ(folder.read("measures.csv"), table);

  // The refusals of --report, in a message box, and nothing run.
  w.opened.clear();
  const std::shared_ptr<QString> said = closeNextMessageBox();
  // The chosen target is one of the data files, which a report must not replace.
  w.saveAnswer = folder.path() + QStringLiteral("s01.TextGrid");
  // Triggered directly and not through w.trigger(), which would wait for an end that a refused
  // action never signals. By the time this returns, the box has been closed and its text stored.
  w.action("reportAction").trigger();
  EXPECT_TRUE(said->startsWith(QStringLiteral("Refusing to write the report over ")))
      << said->toStdString();
  const Cli refused = runCli({QStringLiteral("--report"), w.saveAnswer, folder.path()});
  EXPECT_EQ(refused.status, 2);
  // The first and last characters are left out, so the two messages may differ in capital letter
  // and final punctuation but not in their wording.
  EXPECT_TRUE(QString::fromUtf8(refused.err).contains(said->mid(1, said->size() - 2)))
      << refused.err.toStdString();
  EXPECT_FALSE(w->isRunning());
  EXPECT_TRUE(w.opened.empty());
}

TEST(WindowEvents, WritesTheEventsTableAsTalvexCli) {
  Folder folder;
  folder.write("s01.TextGrid", grid(true));
  folder.write("s02.TextGrid", grid(true, "1.3"));
  QTemporaryDir out;
  Window w;
  w->chooseFolder(folder.path());
  w.saveAnswer = out.path() + QStringLiteral("/window-events.csv");
  w.trigger("eventsAction", &MainWindow::runFinished);
  const QByteArray table = folder.read("measures.csv");

  const QString cliEvents = out.path() + QStringLiteral("/cli-events.csv");
  const Cli cli = runCli({QStringLiteral("--events"), cliEvents, folder.path()});
  EXPECT_EQ(cli.status, 0);
  // Keeps two empty tables from passing as equal in the next line.
  EXPECT_FALSE(readFile(cliEvents).isEmpty());
  EXPECT_EQ(readFile(w.saveAnswer), readFile(cliEvents));
  EXPECT_EQ(folder.read("measures.csv"), table);

  // The refusals of --events, in a message box, and nothing run.
  const std::shared_ptr<QString> said = closeNextMessageBox();
  // Here the target is the table of measures itself, which the events table must not replace.
  w.saveAnswer = folder.path() + QStringLiteral("measures.csv");
  w.action("eventsAction").trigger();
  EXPECT_TRUE(said->startsWith(QStringLiteral("Refusing to write the events table over ")))
      << said->toStdString();
  EXPECT_FALSE(w->isRunning());
}

TEST(WindowAgreement, WritesTheTablesAndPageAsTalvexCli) {
  Folder a;
  Folder b;
  // The moved syllables are 0.8 against 0.9 in the first pair and 1.3 against 1.31 in the second:
  // 0.1 and 0.01 s apart, on either side of the default tolerance of 0.05.
  a.write("s01.TextGrid", grid(true));
  a.write("s02.TextGrid", grid(true, "1.3"));
  b.write("s01.TextGrid", grid(true, "0.9"));
  b.write("s02.TextGrid", grid(true, "1.31"));
  QTemporaryDir out;
  Window w;
  w.action("agreementAction").trigger();
  AgreementDialog* dialog = w->agreementDialog();
  ASSERT_NE(dialog, nullptr);
  // The dialog does not block: trigger() has returned, and the test fills in the fields while it
  // is open.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_DOUBLE_EQ(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("tolerance"))->value(), 0.05);
  EXPECT_DOUBLE_EQ(dialog->findChild<QDoubleSpinBox*>(QStringLiteral("step"))->value(), 0.01);
  dialog->findChild<QLineEdit*>(QStringLiteral("folderA"))->setText(a.path());
  dialog->findChild<QLineEdit*>(QStringLiteral("folderB"))->setText(b.path());
  w.saveAnswer = out.path() + QStringLiteral("/window.csv");
  // Browse takes saveAnswer as the table's name, and the page's name follows from it with .html in
  // place of .csv.
  dialog->findChild<QPushButton*>(QStringLiteral("agreementTableBrowse"))->click();
  EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("agreementPage"))->text(),
            out.path() + QStringLiteral("/window.html"));
  QSignalSpy compared(&*w, &MainWindow::comparisonFinished);
  dialog->findChild<QPushButton*>(QStringLiteral("compareButton"))->click();
  ASSERT_TRUE(compared.wait(kTimeoutMs));
  EXPECT_TRUE(w->statusText().startsWith(QStringLiteral("Compared 2 pairs of files.")))
      << w->statusText().toStdString();
  ASSERT_EQ(w.opened.size(), 1U);
  EXPECT_EQ(w.opened[0].toLocalFile(), out.path() + QStringLiteral("/window.html"));

  const Cli cli = runCli({QStringLiteral("--agreement"), out.path() + QStringLiteral("/cli.csv"),
                          QStringLiteral("--report"), out.path() + QStringLiteral("/cli.html"),
                          a.path(), b.path()});
  EXPECT_EQ(cli.status, 0);
  // "%1" stands for the base name, so one list serves for the window's files and the program's.
  for (const char* name : {"%1.csv", "%1-tiers.csv", "%1-settings.csv", "%1-confusion.csv",
                           "%1-categories.csv", "%1-bootstrap.csv", "%1.html"}) {
    SCOPED_TRACE(name);
    // Checked first, because two missing files would pass the comparison below.
    EXPECT_NE(readFile(out.path() + '/' + QString::fromLatin1(name).arg("window")),
              QByteArray("(missing)"));
    EXPECT_EQ(readFile(out.path() + '/' + QString::fromLatin1(name).arg("window")),
              readFile(out.path() + '/' + QString::fromLatin1(name).arg("cli")));
  }
}

TEST(WindowAgreement, ThreeFoldersAPairingTableASummaryAndTheBootstrapAsTalvexCli) {
  Folder a;
  Folder b;
  Folder c;
  a.write("s01.TextGrid", grid(true));
  a.write("s02.TextGrid", grid(true, "1.3"));
  // The names differ between the folders, so files cannot be matched by equal names: folder B
  // needs the suffix or the pairing table, folder C the table.
  b.write("s01_B.TextGrid", grid(true, "0.9"));
  b.write("s02_B.TextGrid", grid(true, "1.31"));
  c.write("c01.TextGrid", grid(true, "0.85"));
  c.write("c02.TextGrid", grid(true, "1.2"));
  QTemporaryDir out;
  const QString pairs = out.path() + QStringLiteral("/pairs.csv");
  {
    // The block closes the file, and so writes it out, before the dialog and the command line read
    // it.
    QFile file(pairs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "A,B,C\ns01.TextGrid,s01_B.TextGrid,c01.TextGrid\n"
        "s02.TextGrid,s02_B.TextGrid,c02.TextGrid\n");
  }
  Window w;
  w.action("agreementAction").trigger();
  AgreementDialog* dialog = w->agreementDialog();
  ASSERT_NE(dialog, nullptr);
  const auto field = [&](const char* name) -> QLineEdit& {
    auto* found = dialog->findChild<QLineEdit*>(QLatin1String(name));
    if (found == nullptr) throw std::runtime_error(name);
    return *found;
  };
  // The command line's defaults.
  EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("bootstrapRounds"))->value(), 1000);
  EXPECT_EQ(field("bootstrapSeed").text(), QStringLiteral("1"));
  EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("icc"))->currentText(),
            QStringLiteral("ICC(A,1)"));
  field("folderA").setText(a.path());
  field("folderB").setText(b.path());
  // Adds the third folder's row, so it comes before the field is filled.
  dialog->findChild<QPushButton*>(QStringLiteral("addFolder"))->click();
  field("folderC").setText(c.path());

  // What the fields must not hold, as talvex-cli refuses it.
  struct Refusal {
    const char* why;
    const char* fieldName;
    QString text;
    QString said;
  };
  // Folders, table and pairing are all given before the refusals are tried, so what missing()
  // reports can only come from the one field changed.
  field("agreementTable").setText(out.path() + QStringLiteral("/window.csv"));
  const Refusal refusals[] = {
      {"a pairing table and a suffix", "suffix", QStringLiteral("_B"),
       QStringLiteral("Give a pairing table or a suffix, not both.")},
      {"a summary that names no measure", "summary", QStringLiteral("2, speed of light"),
       QStringLiteral("The summary names no measure: speed of light.")},
      {"a seed that is no whole number", "bootstrapSeed", QStringLiteral("-3"),
       QStringLiteral("The seed must be a whole number.")},
  };
  field("pairingTable").setText(pairs);
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.why);
    QLineEdit& changed = field(refusal.fieldName);
    // The old text is put back after each case, so the refusals do not add up; the check after the
    // loop confirms that nothing is left to complain about.
    const QString before = changed.text();
    changed.setText(refusal.text);
    EXPECT_EQ(dialog->missing(), refusal.said);
    changed.setText(before);
  }
  EXPECT_EQ(dialog->missing(), QString());

  // Measures can be named by number or by title: 2 is speech time, and speech rate is number 23.
  field("summary").setText(QStringLiteral("2, speech rate"));
  dialog->findChild<QComboBox*>(QStringLiteral("icc"))->setCurrentIndex(1);
  dialog->findChild<QSpinBox*>(QStringLiteral("bootstrapRounds"))->setValue(40);
  // The largest unsigned 64-bit number, 2^64 - 1. It would be changed by a signed integer or a
  // double on the way, which the look into the settings table below would show.
  field("bootstrapSeed").setText(QStringLiteral("18446744073709551615"));
  // Every control has a name for a screen reader.
  for (QWidget* control : dialog->findChildren<QWidget*>()) {
    // A spin box holds a line edit of its own; that inner one is passed over, since the name
    // belongs to the spin box around it.
    const bool acts = qobject_cast<QAbstractButton*>(control) != nullptr ||
                      qobject_cast<QAbstractSpinBox*>(control) != nullptr ||
                      qobject_cast<QComboBox*>(control) != nullptr ||
                      (qobject_cast<QLineEdit*>(control) != nullptr &&
                       qobject_cast<QAbstractSpinBox*>(control->parentWidget()) == nullptr);
    if (acts) {
      EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
  }
  // Also serves for the second comparison: each wait() looks for a new signal, so the first one
  // does not satisfy it.
  QSignalSpy compared(&*w, &MainWindow::comparisonFinished);
  dialog->findChild<QPushButton*>(QStringLiteral("compareButton"))->click();
  ASSERT_TRUE(compared.wait(kTimeoutMs));

  // The same choices as in the dialog, given as options; "C,1" corresponds to the second entry of
  // the ICC box.
  const Cli cli =
      runCli({QStringLiteral("--agreement"), out.path() + QStringLiteral("/cli.csv"),
              QStringLiteral("--pair"), pairs, QStringLiteral("--summary"),
              QStringLiteral("2, speech rate"), QStringLiteral("--icc"), QStringLiteral("C,1"),
              QStringLiteral("--bootstrap"), QStringLiteral("40"), QStringLiteral("--seed"),
              QStringLiteral("18446744073709551615"), a.path(), b.path(), c.path()});
  EXPECT_EQ(cli.status, 0) << cli.err.toStdString();
  for (const char* name : {"%1.csv", "%1-tiers.csv", "%1-settings.csv", "%1-confusion.csv",
                           "%1-categories.csv", "%1-bootstrap.csv", "%1-pairs.csv",
                           "%1-pairs-tiers.csv", "%1-summary.csv", "%1-summary.md"}) {
    SCOPED_TRACE(name);
    const QByteArray window = readFile(out.path() + '/' + QString::fromLatin1(name).arg("window"));
    EXPECT_NE(window, QByteArray("(missing)"));
    EXPECT_EQ(window, readFile(out.path() + '/' + QString::fromLatin1(name).arg("cli")));
  }
  EXPECT_NE(readFile(out.path() + QStringLiteral("/window-settings.csv"))
                .indexOf("setting,bootstrap seed,18446744073709551615"),
            -1);

  // Two folders paired by a suffix, without the bootstrap: no bootstrap table.
  field("folderC").clear();
  // The pairing table has to go before a suffix is given, as the two exclude each other. The seed
  // stays as it was, so the command line below repeats it.
  field("pairingTable").clear();
  field("summary").clear();
  field("suffix").setText(QStringLiteral("_B"));
  dialog->findChild<QSpinBox*>(QStringLiteral("bootstrapRounds"))->setValue(0);
  // A new base name, so that files of the first comparison cannot be taken for results of this
  // one.
  field("agreementTable").setText(out.path() + QStringLiteral("/window2.csv"));
  dialog->findChild<QPushButton*>(QStringLiteral("compareButton"))->click();
  ASSERT_TRUE(compared.wait(kTimeoutMs));
  const Cli cli2 =
      runCli({QStringLiteral("--agreement"), out.path() + QStringLiteral("/cli2.csv"),
              QStringLiteral("--suffix"), QStringLiteral("_B"), QStringLiteral("--bootstrap"),
              QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("18446744073709551615"),
              a.path(), b.path()});
  EXPECT_EQ(cli2.status, 0) << cli2.err.toStdString();
  for (const char* name : {"%1.csv", "%1-tiers.csv", "%1-settings.csv", "%1-confusion.csv",
                           "%1-categories.csv", "%1-bootstrap.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(out.path() + '/' + QString::fromLatin1(name).arg("window2")),
              readFile(out.path() + '/' + QString::fromLatin1(name).arg("cli2")));
  }
  // With 0 rounds no bootstrap table is written. The loop above cannot show this, since it
  // compares two missing files as equal.
  EXPECT_EQ(readFile(out.path() + QStringLiteral("/window2-bootstrap.csv")),
            QByteArray("(missing)"));
}

TEST(WindowFolder, AGivenOrDroppedFolderIsChosenAsWithBrowse) {
  Folder folder;
  Window w;
  // Given without the trailing slash, which the window must add.
  w->chooseFolder(folder.path().chopped(1));
  EXPECT_EQ(w->folder(), folder.path());
  EXPECT_EQ(w.child<QLineEdit>("folderField").text(), folder.path());

  QTemporaryDir other;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(other.path())});
  // Qt offers a drop only after the drag has been accepted, so entering is checked first.
  // sendEvent delivers at once, so the events and their data can live on the stack.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&*w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&*w, &drop);
  // The dropped path replaces the folder chosen before and gets the same trailing slash.
  EXPECT_EQ(w->folder(), other.path() + QLatin1Char('/'));
}

}  // namespace
}  // namespace fluency
