// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <semaphore>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "test_support.h"

namespace fluency {
namespace {

// The data files of these tests, in Praat's long text form.
using fluency::testing::Tier;

// The tiers come from separate builders so that a test can leave one out or swap one for a broken
// variant; together the five make a file that the batch analyses without a diagnostic.
Tier syllTier() { return fluency::testing::pointTier("SYLL", {"0.3", "0.8", "1.6", "2.4"}); }
// The intervals join without gaps, with each start equal to the end before it, and run from 0 to 3
// like those of ASUN and SENT.
Tier pausTier() {
  return fluency::testing::intervalTier("PAUS", {{"0", "1.2", "sounding"},
                                                 {"1.2", "1.5", "silent"},
                                                 {"1.5", "2", "fp"},
                                                 {"2", "3", "sounding"}});
}
// The label matters: with "x" in its place the run reports "No AS-UNIT found.", as the table of
// failing files below shows.
Tier asunTier() { return fluency::testing::intervalTier("ASUN", {{"0", "3", "e-2"}}); }
Tier dysfTier() {
  return fluency::testing::intervalTier("DYSF", {{"0", "0.2", ""}, {"0.2", "0.5", "RP"}});
}
Tier sentTier() { return fluency::testing::intervalTier("SENT", {{"0", "3", "S"}}); }

std::string textGrid(const std::vector<Tier>& tiers) { return fluency::testing::textGrid(tiers); }

// A file with this content gives one progress line in the log and one row in measures.csv, and
// tests that count lines or rows rely on that.
std::string soundGrid() {
  return textGrid({syllTier(), pausTier(), asunTier(), dysfTier(), sentTier()});
}

/// A folder of its own for one test; path() ends with "/" as a chosen folder does.
class DataFolder {
 public:
  // EXPECT rather than ASSERT, because ASSERT returns from the enclosing function in a way that a
  // constructor does not permit.
  DataFolder() { EXPECT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.path() + QLatin1Char('/'); }
  // WriteOnly truncates, so writing to an existing name replaces that file; the 150-file test uses
  // this to break one file in place. A failed ASSERT leaves this helper but not the calling test,
  // which goes on with the failure recorded. The name is read as Latin-1, so it must be plain
  // ASCII.
  void write(const char* name, const std::string& text) const {
    QFile file(path() + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
  }
  // Splitting at the line feed keeps what follows the last one, so a table that ends in a newline
  // gives an extra empty entry: a heading and one row make 3 entries, a heading alone makes 2. A
  // missing file gives the single entry "(missing)", which makes a size check or comparison fail
  // visibly instead of crashing.
  QStringList lines(const char* name) const {
    QFile file(path() + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(missing)")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  }

 private:
  QTemporaryDir dir_;
};

/// Long enough for any run of these tests on a loaded machine.
constexpr int kRunTimeoutMs = 60000;

/// The real window, shown (offscreen) so that its widgets have their final geometry.
class Window {
 public:
  explicit Window(Layout layout) : window_(std::make_unique<MainWindow>(layout)) {
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  MainWindow& operator*() { return *window_; }
  MainWindow* operator->() { return window_.get(); }

  // Both the object name and the type must match, so asking for QWidget finds a label or a button
  // alike.
  template <typename T>
  T& child(const char* name) {
    T* found = window_->findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
      ADD_FAILURE() << "no element named " << name;
      // There is no element to return a reference to, so the exception ends the test here; the
      // callers' scope guards still run while it unwinds.
      throw std::runtime_error(name);
    }
    return *found;
  }
  QLineEdit& field() { return child<QLineEdit>("folderField"); }
  QPlainTextEdit& log() { return child<QPlainTextEdit>("messageLog"); }
  QString logText() { return log().toPlainText(); }

  // Swaps the folder dialog for a function that returns the answer, then clicks the real button;
  // an empty answer stands for a cancelled dialog. The answer is captured by value because the
  // chooser stays set in the window after this method returns.
  void browse(const QString& answer) {
    window_->setFolderChooser([answer] { return answer; });
    QTest::mouseClick(&child<QPushButton>("browseButton"), Qt::LeftButton);
  }
  // The selection makes the first key replace the old text; without it the typed text would be
  // added to what stands there, such as the initial "C:".
  void typeIntoField(const QString& text) {
    field().selectAll();
    QTest::keyClicks(&field(), text);
  }
  QPushButton& startButton() { return child<QPushButton>("startButton"); }
  /// Clicks the start button and waits for the run to end, as a user waits for "All done.".
  void start() {
    // The spy must exist before the click. Its wait() counts just the signals that arrive while it
    // waits, so this relies on runFinished being delivered by the event loop and not from within
    // the click itself.
    QSignalSpy finished(window_.get(), &MainWindow::runFinished);
    QTest::mouseClick(&startButton(), Qt::LeftButton);
    EXPECT_TRUE(finished.wait(kRunTimeoutMs)) << "the run did not end";
  }

 private:
  std::unique_ptr<MainWindow> window_;
};

const char* layoutName(Layout layout) { return layout == Layout::Windows ? "Windows" : "Other"; }

// ---- The window as built

struct ElementRow {
  const char* name;
  const char* text;
  const char* family;  // nullptr: the toolkit's default font
  // Compared only when a family is given; rows with nullptr carry 0 here.
  int points;
  QPoint at;
};

TEST(MainWindow, PlacesEachLabelAndButtonWithItsTextAndFont) {
  struct LayoutRows {
    Layout layout;
    std::vector<ElementRow> rows;
  };
  const LayoutRows layouts[] = {
      {Layout::Windows,
       {
           {"heading", "Talvex Calculator (Version 1.1.4)", "Helvetica", 16, {140, 10}},
           {"subtitle", "A Tool for Calculating Talvex Measures", "Helvetica", 12, {150, 40}},
           {"credit", "Written by the Talvex Calculator developers", nullptr, 0, {110, 70}},
           {"fieldLabel", "Data folder:", nullptr, 0, {20, 150}},
           {"browseButton", "Browse", nullptr, 0, {510, 167}},
           {"startButton", "START PROCESSING", nullptr, 0, {220, 220}},
       }},
      {Layout::Other,
       {
           {"heading", "Talvex Calculator (Version 1.1.4)", "Helvetica", 18, {140, 10}},
           {"subtitle",
            "A Tool for Calculating Fluency-related Measures",
            "Helvetica",
            14,
            {130, 40}},
           {"credit", "The Talvex Calculator developers", "Helvetica", 12, {110, 70}},
           {"fieldLabel", "Data folder:", nullptr, 0, {20, 150}},
           {"browseButton", "Browse", nullptr, 0, {510, 167}},
           {"startButton", "START PROCESSING", nullptr, 0, {220, 220}},
       }},
  };
  for (const LayoutRows& l : layouts) {
    SCOPED_TRACE(layoutName(l.layout));
    Window w(l.layout);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Talvex Calculator"));
    // The designed area; the window is taller by its menu bar and status line.
    EXPECT_EQ(w.child<QWidget>("designArea").size(), QSize(600, 500));
    EXPECT_EQ(w->width(), 600);
    EXPECT_TRUE(w->layout() == nullptr) << "elements stand at fixed positions";
    for (const ElementRow& row : l.rows) {
      SCOPED_TRACE(row.name);
      QWidget& e = w.child<QWidget>(row.name);
      // The rows mix labels and buttons, which have no common text() in QWidget, so the casts find
      // out which one this is. The ASSERT keeps the text check below from calling through a null
      // button.
      const auto* label = qobject_cast<QLabel*>(&e);
      const auto* button = qobject_cast<QPushButton*>(&e);
      ASSERT_TRUE(label != nullptr || button != nullptr);
      EXPECT_EQ(label != nullptr ? label->text() : button->text(), QString::fromUtf8(row.text));
      if (row.family != nullptr) {
        EXPECT_EQ(e.font().family(), QString::fromUtf8(row.family));
        EXPECT_EQ(e.font().pointSize(), row.points);
      } else {
        // The default font differs from machine to machine, so the whole font is compared with
        // what the toolkit gives this kind of widget, not with a family and size written down
        // here.
        EXPECT_EQ(e.font(), QApplication::font(&e));
      }
      // The position is fixed but the size follows the text and the font at hand, so the expected
      // size comes from sizeHint() and not from numbers.
      EXPECT_EQ(e.geometry(), QRect(row.at, e.sizeHint()));
    }
  }
}

// Where the wrapped text ends above the field label, as with the designed fonts (Arial's
// widths, which Liberation Sans shares; and Windows' default font).
TEST(MainWindow, WrapsTheInstructionAtFourHundredPixels) {
  struct Row {
    Layout layout;
    const char* text;
    const char* family;
    int points;
    QPoint at;
  };
  const Row rows[] = {
      {Layout::Windows,
       "Select the folder where your data files are and click START PROCESSING.",
       nullptr,
       0,
       {80, 120}},
      {Layout::Other,
       "Select your data folder and click START PROCESSING.",
       "Arial",
       12,
       {125, 120}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(layoutName(row.layout));
    // A bare label with the same text and font measures beforehand how high the wrapped text gets
    // with the fonts of this machine.
    QLabel probe(QString::fromUtf8(row.text));
    if (row.family != nullptr) probe.setFont(QFont(QString::fromUtf8(row.family), row.points));
    probe.setWordWrap(true);
    // The field label stands at y 150 and the instruction at y 120, which leaves 30 pixels. A
    // probe higher than that at a width of 400 means the window has to deviate from the plain
    // 400-pixel geometry checked below, so the row is passed over rather than failed.
    if (probe.heightForWidth(400) > 150 - row.at.y()) {
      // InstructionEndsAboveTheFieldLabelWhateverTheFont covers this font.
      std::cout << "the instruction's font here, " << QFontInfo(probe.font()).family().toStdString()
                << ", is wider than the designed one\n";
      continue;
    }
    Window w(row.layout);
    QLabel& message = w.child<QLabel>("instruction");
    EXPECT_EQ(message.text(), QString::fromUtf8(row.text));
    EXPECT_TRUE(message.wordWrap());
    if (row.family != nullptr) {
      EXPECT_EQ(message.font().family(), QString::fromUtf8(row.family));
      EXPECT_EQ(message.font().pointSize(), row.points);
    } else {
      EXPECT_EQ(message.font(), QApplication::font(&message));
    }
    EXPECT_EQ(message.geometry(), QRect(row.at, QSize(400, message.heightForWidth(400))));
  }
}

// With fonts wider than the designed ones the instruction still ends above the field label
// and inside the window, at its place; it keeps its text and wrapping.
TEST(MainWindow, InstructionEndsAboveTheFieldLabelWhateverTheFont) {
  const QString wide = QStringLiteral("DejaVu Sans");
  if (!QFontDatabase::hasFamily(wide)) GTEST_SKIP() << "DejaVu Sans is not installed";
  // The Other layout names Arial for its instruction, so it meets the wide font through this
  // substitution; the Windows layout uses the application's default font, which the loop below
  // sets.
  for (const char* family : {"Arial", "Helvetica"}) {
    QFont::insertSubstitution(QString::fromUtf8(family), wide);
  }
  const QFont defaultFont = QApplication::font();
  // Substitutions and the application font belong to the whole process, so they would leak into
  // later tests. The guard restores them however this test ends, and the windows, being local to
  // the inner loop, are gone by then.
  const auto restore = qScopeGuard([&] {
    QFont::removeSubstitutions(QStringLiteral("Arial"));
    QFont::removeSubstitutions(QStringLiteral("Helvetica"));
    QApplication::setFont(defaultFont);
  });
  for (const int points : {9, 12, 16, 24}) {
    QApplication::setFont(QFont(wide, points));
    for (const Layout layout : {Layout::Windows, Layout::Other}) {
      SCOPED_TRACE(std::string(layoutName(layout)) + ", " + std::to_string(points) + " points");
      Window w(layout);
      const QLabel& message = w.child<QLabel>("instruction");
      EXPECT_EQ(QFontInfo(message.font()).family(), wide);
      EXPECT_EQ(message.geometry().topLeft(),
                layout == Layout::Windows ? QPoint(80, 120) : QPoint(125, 120));
      EXPECT_TRUE(message.wordWrap());
      // The label may grow wider than the designed 400 pixels: that is how a large font can still
      // end above the field label, since wider lines mean fewer of them.
      EXPECT_GE(message.width(), 400);
      EXPECT_EQ(message.height(), message.heightForWidth(message.width()));
      EXPECT_LT(message.geometry().bottom(), w.child<QLabel>("fieldLabel").geometry().top());
      // right() is left plus width minus 1, so at x 80 the label may be at most 511 pixels wide
      // and at x 125 at most 466. This keeps ten pixels or so free in the 600-pixel window.
      EXPECT_LE(message.geometry().right(), 590);
    }
  }
}

// The text area of a line edit: inside the frame and the edit's own two pixels a side.
int fieldTextWidth(QLineEdit& field) {
  // The option is filled by hand because QLineEdit's own initStyleOption() is protected. Frame
  // width and sunken state have to be set as the edit sets them, or the style would work out a
  // different contents rectangle.
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.rect();
  option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents =
      field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
  // Two pixels on the left and two on the right: a contents rectangle 484 pixels wide leaves 480
  // for text.
  return contents.width() - 2 * 2;
}

TEST(MainWindow, SizesFieldAndLogInAverageCharactersAndLines) {
  struct Row {
    Layout layout;
    int fieldChars;
    const char* initialText;
    int logChars;
  };
  const Row rows[] = {
      {Layout::Windows, 80, "C:", 60},
      {Layout::Other, 52, "", 70},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(layoutName(row.layout));
    Window w(row.layout);

    QLineEdit& field = w.field();
    EXPECT_EQ(field.font(), QApplication::font(&field));
    const QFontMetrics fieldFont(field.font());
    EXPECT_EQ(field.pos(), QPoint(20, 170));
    // The width is measured inside the frame. With an average character 6 pixels wide, 80
    // characters need 480 pixels of text area, whatever the style adds around them.
    EXPECT_EQ(fieldTextWidth(field), row.fieldChars * fieldFont.averageCharWidth());
    EXPECT_EQ(field.height(), field.sizeHint().height());
    EXPECT_EQ(field.text(), QString::fromUtf8(row.initialText));
    // The text shown and the folder that a run would get are two separate values; before any
    // Browse they must agree.
    EXPECT_EQ(w->folder(), QString::fromUtf8(row.initialText));

    QPlainTextEdit& log = w.log();
    EXPECT_EQ(log.font(), QApplication::font(&log));
    const QFontMetrics logFont(log.font());
    const int margin = qRound(log.document()->documentMargin());
    EXPECT_EQ(log.pos(), QPoint(50, 270));
    // The document margin counts on both sides of the text. With an average width of 7, a line
    // spacing of 15 and a margin of 4, 70 characters by 12 lines give 498 by 188 pixels.
    EXPECT_EQ(log.viewport()->size(), QSize(row.logChars * logFont.averageCharWidth() + 2 * margin,
                                            12 * logFont.lineSpacing() + 2 * margin));
    // The frame is the only difference between the two sizes, which holds as long as no scroll bar
    // takes room from the viewport; the log is still empty here.
    EXPECT_EQ(log.size(),
              log.viewport()->size() + QSize(2 * log.frameWidth(), 2 * log.frameWidth()));
    EXPECT_TRUE(log.toPlainText().isEmpty());
    EXPECT_FALSE(log.isReadOnly());
  }
}

TEST(MainWindow, LogHasATwoPixelBorderOnWindowsAndAWhiteGroundElsewhere) {
  // A grey ground for the whole program shows which layout sets its own.
  const QPalette saved = QApplication::palette();
  QPalette grey = saved;
  grey.setColor(QPalette::Base, QColor(0x80, 0x80, 0x80));
  QApplication::setPalette(grey);
  // The palette is global to the program. The guard is declared before the two windows, so they
  // are destroyed first and the palette is put back afterwards.
  const auto restore = qScopeGuard([&saved] { QApplication::setPalette(saved); });

  Window windows(Layout::Windows);
  EXPECT_EQ(windows.log().frameShape(), QFrame::Panel);
  EXPECT_EQ(windows.log().frameWidth(), 2);
  // Grey shows that this layout takes over the program's ground; the white checked for the other
  // layout can then only come from a setting of its own.
  EXPECT_EQ(windows.log().palette().color(QPalette::Base), QColor(0x80, 0x80, 0x80));

  Window other(Layout::Other);
  EXPECT_EQ(other.log().frameShape(), QFrame::StyledPanel);
  EXPECT_EQ(other.log().palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
}

// ---- Browse

TEST(MainWindow, BrowseShowsTheChosenFolderWithOneTrailingSeparator) {
  struct Row {
    const char* why;
    Layout layout;
    std::vector<const char*> answers;
    const char* typed;  // typed into the field before the last Browse, or nullptr
    const char* expected;
  };
  const Row rows[] = {
      {"a path without separator gets /",
       Layout::Other,
       {"/home/ana/data"},
       nullptr,
       "/home/ana/data/"},
      {"a path ending in / stays", Layout::Other, {"/home/ana/data/"}, nullptr, "/home/ana/data/"},
      {"a path ending in \\ stays", Layout::Windows, {"C:\\data\\"}, nullptr, "C:\\data\\"},
      {"a Windows path in / form gets /", Layout::Windows, {"C:/data"}, nullptr, "C:/data/"},
      {"the root stays", Layout::Other, {"/"}, nullptr, "/"},
      {"the newest choice wins", Layout::Other, {"/a", "/b"}, nullptr, "/b/"},
      {"typed text is replaced whole", Layout::Other, {"/a"}, "/typed/here", "/a/"},
      {"a cancel keeps the folder before", Layout::Other, {"/a", ""}, nullptr, "/a/"},
      {"a cancel keeps the initial C:", Layout::Windows, {""}, nullptr, "C:"},
      {"a cancel keeps the initial empty text", Layout::Other, {""}, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Window w(row.layout);
    for (const char* answer : row.answers) {
      if (row.typed != nullptr) w.typeIntoField(QString::fromUtf8(row.typed));
      w.browse(QString::fromUtf8(answer));
    }
    EXPECT_EQ(w->folder(), QString::fromUtf8(row.expected));
    EXPECT_EQ(w.field().text(), QString::fromUtf8(row.expected));
  }
}

// Typing changes the field but not folder(), and a cancelled Browse touches neither, so the two
// may differ afterwards. A run started now would get "/a/".
TEST(MainWindow, CancelledBrowseLeavesTypedTextInTheField) {
  Window w(Layout::Other);
  w.browse(QStringLiteral("/a"));
  w.typeIntoField(QStringLiteral("/typed"));
  w.browse(QString());
  EXPECT_EQ(w->folder(), QStringLiteral("/a/"));
  EXPECT_EQ(w.field().text(), QStringLiteral("/typed"));
}

// ---- Start

TEST(MainWindow, StartPassesDirNameAsItIsAtTheClick) {
  struct Row {
    const char* why;
    Layout layout;
    const char* chosen;  // nullptr: no Browse
    const char* typed;   // nullptr: nothing typed
    std::string expected;
  };
  const Row rows[] = {
      {"Windows before any Browse", Layout::Windows, nullptr, nullptr, "C:"},
      {"elsewhere before any Browse", Layout::Other, nullptr, nullptr, ""},
      {"typed text is never read", Layout::Other, nullptr, "/typed/", ""},
      {"the chosen folder, not the typed one", Layout::Windows, "D:/data", "E:/other/", "D:/data/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Window w(row.layout);
    // The runner's thread fills this list, so it is read only after start() has waited for the
    // run's end. Comparing the whole list also checks that one click makes exactly one run.
    std::vector<std::string> runs;
    w->setRunner([&runs](const std::string& folder, MessageLog&, const StopRequest&) {
      runs.push_back(folder);
    });
    if (row.chosen != nullptr) w.browse(QString::fromUtf8(row.chosen));
    if (row.typed != nullptr) w.typeIntoField(QString::fromUtf8(row.typed));
    w.start();
    EXPECT_EQ(runs, std::vector<std::string>{row.expected});
  }
}

TEST(MainWindow, StartRunsTheBatchOverTheChosenFolderNotTheTypedOne) {
  DataFolder chosen;
  // The two folders hold different file names, so the log line alone tells which of them was
  // processed.
  chosen.write("a.TextGrid", soundGrid());
  DataFolder typed;
  typed.write("z.TextGrid", soundGrid());

  Window w(Layout::Other);
  w.browse(chosen.path());
  w.typeIntoField(typed.path());
  w.start();

  EXPECT_EQ(w.logText(), QStringLiteral("Working on a.TextGrid\nAll done."));
  const QStringList table = chosen.lines("measures.csv");
  // A heading, one row and the empty entry after the last newline.
  ASSERT_EQ(table.size(), 3) << table.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(table[0].startsWith(QStringLiteral("Subj,1. total response time,")));
  // Read as CSV, the cell holds ="a", a formula by which a spreadsheet keeps the name as text; the
  // inner quotes are doubled by the CSV quoting. The name stands without its .TextGrid ending.
  EXPECT_TRUE(table[1].startsWith(QStringLiteral("\"=\"\"a\"\"\",")));
  EXPECT_EQ(table[2], QString());
  EXPECT_FALSE(QFile::exists(typed.path() + QStringLiteral("measures.csv")));
  EXPECT_EQ(w.field().text(), typed.path()) << "the run leaves the field alone";
}

TEST(MainWindow, NamesBeyondAsciiReachTheBatchAndTheLogIntact) {
  DataFolder root;
  const QString folder = root.path() + QStringLiteral("Daten \u00e4\u00f6\u00fc \u8a9e");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString name = QStringLiteral("\u00fc s01.TextGrid");
  // Written directly because DataFolder::write() reads names as Latin-1, which would split these
  // characters into their separate bytes.
  QFile file(folder + QLatin1Char('/') + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const std::string grid = soundGrid();
  file.write(grid.data(), static_cast<qint64>(grid.size()));
  // Closing flushes the buffered bytes; the object lives until the end of the test, so without
  // this the run could read an incomplete file.
  file.close();

  Window w(Layout::Other);
  w.browse(folder);
  w.start();
  EXPECT_EQ(w.logText(), QStringLiteral("Working on ") + name + QStringLiteral("\nAll done."));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/measures.csv")));
}

// This layout starts with an empty folder, so a click before any Browse reaches the batch with no
// folder. The run then ends with its diagnostic, without a progress line or "All done.".
TEST(MainWindow, StartWithoutAFolderWritesTheRunsOneDiagnosticAlone) {
  Window w(Layout::Other);
  w.start();
  EXPECT_EQ(w.logText(),
            QStringLiteral(" No data folder chosen: choose your data folder with Browse first.\n"));
}

TEST(MainWindow, SuccessiveRunsAppendToOneLog) {
  DataFolder empty;
  empty.write("notes.txt", "not a data file");
  DataFolder data;
  data.write("a.TextGrid", soundGrid());

  Window w(Layout::Other);
  w.browse(empty.path());
  w.start();
  w.browse(data.path());
  w.start();
  w.start();
  // The closing messages carry no newline, so the next run's first line follows directly on the
  // same line. A run neither clears the log nor starts a fresh line.
  EXPECT_EQ(w.logText(), QStringLiteral("No data file found. They must end with .TextGrid"
                                        "Working on a.TextGrid\nAll done."
                                        "Working on a.TextGrid\nAll done."));
}

TEST(MainWindow, FailingFilesDiagnosticStandsRightAfterItsProgressLine) {
  struct Row {
    const char* why;
    std::string grid;
    const char* log;
  };
  // Each row breaks one tier of an otherwise complete file. The diagnostic goes between the
  // progress line and "All done.", and the file gets no row in the table.
  const Row rows[] = {
      {"a file without SENT tier", textGrid({syllTier(), pausTier(), asunTier(), dysfTier()}),
       "Working on b.TextGrid\n SENT tier not found\nAll done."},
      {"SYLL as an interval tier",
       textGrid({fluency::testing::intervalTier("SYLL", {{"0", "3", ""}}), pausTier(), asunTier(),
                 dysfTier(), sentTier()}),
       "Working on b.TextGrid\n SYLL tier should be a point tier, not interval\nAll done."},
      {"an ASUN tier without AS-unit",
       textGrid({syllTier(), pausTier(), fluency::testing::intervalTier("ASUN", {{"0", "3", "x"}}),
                 dysfTier(), sentTier()}),
       "Working on b.TextGrid\n No AS-UNIT found.\nAll done."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    DataFolder data;
    data.write("b.TextGrid", row.grid);
    Window w(Layout::Windows);
    w.browse(data.path());
    w.start();
    EXPECT_EQ(w.logText(), QString::fromUtf8(row.log));
    EXPECT_EQ(data.lines("measures.csv").size(), 2) << "the heading alone";
  }
}

TEST(MainWindow, ARunOverManyFilesLogsWhatAOneThreadRunLogs) {
  DataFolder data;
  for (int i = 0; i < 150; ++i) {
    const std::string name = std::string("f").append(std::to_string(i)).append(".TextGrid");
    data.write(name.c_str(), soundGrid());
  }
  // The file listed 100th fails: the run stops there however many threads analyse ahead.
  std::vector<std::string> order;
  // The order of a directory listing is unspecified, so the 100th file is looked up and not worked
  // out from its number. This relies on the batch going through the folder in the same order, and
  // must happen before measures.csv is created, or that file would be counted too.
  for (const auto& entry : std::filesystem::directory_iterator(data.path().toStdString())) {
    order.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(order.size(), 150U);
  data.write(order[99].c_str(), textGrid({syllTier(), pausTier(), asunTier(), dysfTier()}));

  fluency::testing::RecordingLog oneThread;
  // The single-threaded run is the reference. Its table has to be read before the window's run,
  // which writes to the same file.
  EXPECT_EQ(runFolder(data.path().toStdString(), oneThread, nullptr, 1), RunOutcome::FileFailed);
  const QStringList tableOfOneThread = data.lines("measures.csv");

  Window w(Layout::Other);
  w.browse(data.path());
  w.start();
  EXPECT_EQ(w.logText(), QString::fromStdString(oneThread.text()));
  EXPECT_EQ(data.lines("measures.csv"), tableOfOneThread);
  // The count shows as well that the second run replaced the table instead of adding to it, since
  // the two tables were found equal.
  EXPECT_EQ(tableOfOneThread.size(), 101) << "the heading, 99 rows and an empty last line";
}

// ---- The log on the text area

QPoint pointOfPosition(QPlainTextEdit& area, int position) {
  QTextCursor cursor(area.document());
  cursor.setPosition(position);
  return area.cursorRect(cursor).center();
}

TEST(MainWindow, AClickIntoTheLogMovesWhereLaterMessagesGo) {
  DataFolder empty;
  DataFolder data;
  data.write("a.TextGrid", soundGrid());

  Window w(Layout::Other);
  w.browse(empty.path());
  w.start();
  const QString first = QStringLiteral("No data file found. They must end with .TextGrid");
  ASSERT_EQ(w.logText(), first);

  // "No data file found." has 19 characters, so this is position 19, between the full stop and the
  // space before "They".
  const int afterFound = static_cast<int>(first.indexOf(QLatin1String(" They")));
  QTest::mouseClick(w.log().viewport(), Qt::LeftButton, {}, pointOfPosition(w.log(), afterFound));
  // Makes sure the click landed at the intended place before the next run's messages depend on it.
  ASSERT_EQ(w.log().textCursor().position(), afterFound);

  w.browse(data.path());
  w.start();
  // The messages are inserted at the clicked position and push the rest of the old text behind
  // them.
  EXPECT_EQ(w.logText(), QStringLiteral("No data file found.Working on a.TextGrid\nAll done."
                                        " They must end with .TextGrid"));
}

TEST(MainWindow, LogTakesTypingAndMessagesAtOneInsertionCursor) {
  Window w(Layout::Windows);
  MessageLog& log = w->messageLog();
  log.appendLine("Working on a.TextGrid");
  w.log().setFocus();
  QTest::keyClicks(&w.log(), QStringLiteral("my note "));
  log.appendPlain("All done.");
  // A selection the user left is not replaced by the next message.
  w.log().selectAll();
  log.appendLine("Working on b.TextGrid");
  EXPECT_EQ(w.logText(),
            QStringLiteral("Working on a.TextGrid\nmy note All done.Working on b.TextGrid\n"));
}

TEST(MainWindow, LineMessagesScrollToTheEndAndPlainOnesStay) {
  Window w(Layout::Other);
  MessageLog& log = w->messageLog();
  QScrollBar& bar = *w.log().verticalScrollBar();
  std::string expected;
  // The log shows 12 lines, so 40 are enough to need scrolling.
  for (int i = 1; i <= 40; ++i) {
    const std::string line = "Working on s" + std::to_string(i) + ".TextGrid";
    log.appendLine(line);
    expected += line + "\n";
  }
  // Without a scrolling range the value would equal the maximum at 0 and the next check would
  // prove nothing.
  ASSERT_GT(bar.maximum(), 0);
  EXPECT_EQ(bar.value(), bar.maximum());
  EXPECT_EQ(w.log().document()->lastBlock().text(), QString()) << "the cursor's empty line";

  // Scrolled away from the end, the bar can show whether a message moves it: the plain one must
  // leave it at 0, the line message must bring it back to the maximum.
  bar.setValue(0);
  log.appendPlain("All done.");
  expected += "All done.";
  EXPECT_EQ(bar.value(), 0);

  log.appendLine("Working on s41.TextGrid");
  // "All done." ended without a newline, so this text continues that line in the expected log.
  expected += "Working on s41.TextGrid\n";
  EXPECT_EQ(bar.value(), bar.maximum());
  EXPECT_EQ(w.logText().toStdString(), expected);
}

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on, so the viewport still paints itself while being
    // counted.
    return false;
  }
};

TEST(MainWindow, ARunGoesOnBehindAWindowThatPaintsAndAnswers) {
  Window w(Layout::Other);
  // A line just before the run: the run's own first line must still show at once.
  w->messageLog().appendLine("Working on a.TextGrid");
  // Lets the paints caused by the first line happen before the counter is installed, so that they
  // are not taken for paints during the run.
  QCoreApplication::processEvents();
  PaintCounter counter;
  w.log().viewport()->installEventFilter(&counter);

  // The run writes one line, then waits until the test lets it end.
  std::counting_semaphore<> release{0};
  // Atomic because the runner counts on the run's thread while the test reads it on the window's.
  std::atomic<int> runs = 0;
  w->setRunner([&](const std::string&, MessageLog& log, const StopRequest&) {
    ++runs;
    log.appendLine("Working on b.TextGrid");
    release.acquire();
    log.appendPlain("All done.");
  });
  // Should a check below give up early, the run still ends before the window goes.
  const auto endRun = qScopeGuard([&] {
    release.release();
    w->close();
  });
  QSignalSpy finished(&*w, &MainWindow::runFinished);
  QTest::mouseClick(&w.startButton(), Qt::LeftButton);

  // While the run goes on, its first line shows and is painted, and the window takes input.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.logText().endsWith(QLatin1String("b.TextGrid\n")); }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
  EXPECT_TRUE(w->isRunning());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  EXPECT_FALSE(w.startButton().isEnabled()) << "one run at a time";
  // Neither a click on the disabled button nor a direct call may start a second run; the count of
  // 1 checked after the end proves it.
  QTest::mouseClick(&w.startButton(), Qt::LeftButton);
  w->startProcessing();
  // Browse stays usable during a run, and its choice shows in the field at once.
  w.browse(QStringLiteral("/during/the/run"));
  EXPECT_EQ(w.field().text(), QStringLiteral("/during/the/run/"));

  release.release();
  EXPECT_TRUE(finished.wait(kRunTimeoutMs));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(w.logText(), QStringLiteral("Working on a.TextGrid\nWorking on b.TextGrid\nAll done."));
  EXPECT_FALSE(w->isRunning());
  EXPECT_TRUE(w.startButton().isEnabled());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, TheStartButtonGetsTheFocusBackThatItsDisablingGaveAway) {
  struct Row {
    const char* why;
    bool focusBrowseDuringRun;
    const char* focusedAfter;
  };
  const Row rows[] = {
      {"the run's end gives the focus back", false, "startButton"},
      {"a focus the user moved stays where it went", true, "browseButton"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Window w(Layout::Other);
    std::counting_semaphore<> release{0};
    w->setRunner([&](const std::string&, MessageLog&, const StopRequest&) { release.acquire(); });
    const auto endRun = qScopeGuard([&] {
      release.release();
      w->close();
    });
    w.startButton().setFocus();
    QSignalSpy finished(&*w, &MainWindow::runFinished);
    // Space presses the button that has the focus, so the run starts from the keyboard and the
    // button holds the focus when it gets disabled.
    QTest::keyClick(&w.startButton(), Qt::Key_Space);
    ASSERT_TRUE(w->isRunning());
    // Qt moves the focus on when the focused widget is disabled, and the log is next in line here.
    // focusWidget() asks the window itself, so the check does not need the window to be active.
    EXPECT_EQ(w->focusWidget(), &w.log()) << "a disabled button holds no focus";
    if (row.focusBrowseDuringRun) w.child<QPushButton>("browseButton").setFocus();
    release.release();
    EXPECT_TRUE(finished.wait(kRunTimeoutMs));
    EXPECT_EQ(w->focusWidget(), &w.child<QWidget>(row.focusedAfter));
  }
}

/// Forwards a run's log and, at the progress line of the file listed at `holdAt`, holds the run
/// until a stop is asked for, so that a close surely comes while the run goes on.
class HoldingLog final : public MessageLog {
 public:
  // Keeps references to the log and the stop request, so both must outlive it; the test below
  // creates it inside the runner, for the length of one run.
  HoldingLog(MessageLog& log, std::string holdAt, const StopRequest& stop)
      : log_(log), holdAt_(std::move(holdAt)), stop_(stop) {}
  void appendLine(std::string_view text) override {
    // The line is passed on before the hold, since the test waits to see it in the window before
    // it closes it.
    log_.appendLine(text);
    if (text != "Working on " + holdAt_) return;
    // The limit lets a stop request that does not come show up as a failed check instead of a test
    // that hangs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop_.requested() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void appendPlain(std::string_view text) override { log_.appendPlain(text); }

 private:
  MessageLog& log_;
  std::string holdAt_;
  const StopRequest& stop_;
};

TEST(MainWindow, ClosingTheWindowStopsTheRunWithTheRowsSoFarInTheTable) {
  DataFolder data;
  for (int i = 0; i < 400; ++i) {
    const std::string name = std::string("f").append(std::to_string(i)).append(".TextGrid");
    data.write(name.c_str(), soundGrid());
  }
  fluency::testing::RecordingLog oneThread;
  ASSERT_EQ(runFolder(data.path().toStdString(), oneThread, nullptr, 1), RunOutcome::AllAnalysed);
  // With no failing file, the log has one progress line per file, so index i here is the line of
  // the file listed at i.
  const QStringList logOfOneThread = QString::fromStdString(oneThread.text()).split('\n');
  const QStringList tableOfOneThread = data.lines("measures.csv");
  // A heading, 400 rows and the empty entry after the last newline.
  ASSERT_EQ(tableOfOneThread.size(), 402);

  struct Row {
    const char* why;
    int holdAt;  // the listing index at whose progress line the run waits for the close; -1: none
  };
  const Row rows[] = {
      {"a close while the run waits at its fifth file", 4},
      {"a close as soon as the first progress line shows", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Removes the table left by the run before, so that what is read below comes from this row's
    // run.
    QFile::remove(data.path() + QStringLiteral("measures.csv"));
    auto w = std::make_unique<Window>(Layout::Other);
    QString waitFor;  // the log's text that the close waits for
    if (row.holdAt >= 0) {
      waitFor = logOfOneThread[row.holdAt];
      // "Working on " is 11 characters long, so the file name starts at index 11.
      const std::string holdAt = waitFor.mid(11).toStdString();
      (*w)->setRunner(
          [holdAt](const std::string& folder, MessageLog& log, const StopRequest& stop) {
            // The wrapper and the batch get the same stop request: the close first frees the held
            // log call, and the batch then sees the request and stops.
            HoldingLog holding(log, holdAt, stop);
            runFolder(folder, holding, nullptr, 0, &stop);
          });
    }
    w->browse(data.path());
    QTest::mouseClick(&w->startButton(), Qt::LeftButton);
    // With holdAt at -1 waitFor stays empty and is contained in whatever text there is, so the
    // first output is enough to go on to the close.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !w->logText().isEmpty() && w->logText().contains(waitFor); }, kRunTimeoutMs));
    EXPECT_TRUE((*w)->close());
    // Checked directly after close() with no waiting between, so close() itself must see the run
    // to its end.
    EXPECT_FALSE((*w)->isRunning());

    // The log holds the progress lines of the files done, and the table their rows.
    const QString log = w->logText();
    const QStringList lines = log.split('\n');
    // The last piece is either "All done." or the empty text after a final newline, so it is not a
    // file. Five progress lines split into six pieces and give 5, which matches holdAt 4 plus 1.
    const qsizetype done = lines.size() - 1;
    if (row.holdAt >= 0) {
      EXPECT_EQ(done, row.holdAt + 1) << "the run ends with the file in hand";
    }
    // Without a hold the run may finish before the close reaches it, so both endings are accepted
    // there.
    const bool allDone = lines.last() == QStringLiteral("All done.");
    EXPECT_TRUE(allDone || lines.last().isEmpty()) << "a stopped run writes no All done.";
    EXPECT_EQ(lines.mid(0, done), logOfOneThread.mid(0, done));
    // For 5 files done this takes the heading and five rows from the reference table and adds the
    // empty last entry. With all 400 done it takes 401 entries and gives the complete 402. The
    // rows must therefore follow the listing order with no gap, although the run was cut short.
    EXPECT_EQ(data.lines("measures.csv"), tableOfOneThread.mid(0, done + 1) + QStringList{""});
  }
}

}  // namespace
}  // namespace fluency
