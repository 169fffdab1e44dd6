// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "common/message_log.h"

class QLineEdit;

namespace fluency {

/// The two arrangements of the window; they differ in texts, fonts and a few positions.
enum class Layout { Windows, Other };

/// The layout for the operating system this program runs on: Windows on Windows, Other
/// everywhere else.
Layout platformLayout();

/// The window's text area and the message log on it. Text goes in at the area's insertion
/// cursor, which moves on past it; a user's click into the area moves it elsewhere. The area
/// stays editable and is never cleared.
class LogArea final : public QPlainTextEdit, public MessageLog {
  Q_OBJECT

 public:
  explicit LogArea(QWidget* parent = nullptr);

  /// Inserts text and a line end at the insertion cursor, then scrolls to the end.
  void appendLine(std::string_view text) override;
  /// Inserts text alone at the insertion cursor, without scrolling.
  void appendPlain(std::string_view text) override;

  /// Starts a run: the next line shows at once, later ones at most every kRepaintIntervalMs.
  /// Until endRun the text is handed to the area in batches, at each repaint.
  void beginRun();

  /// Ends a run: whatever text is still waiting goes into the area.
  void endRun();

  /// The least time between two repaints while a run holds the event thread.
  static constexpr qint64 kRepaintIntervalMs = 50;

 private:
  void insertAtCursor(const QString& text);
  void scrollToEnd();
  void add(std::string_view text, bool scroll);
  void flushPending();
  void keepShowing();

  QElapsedTimer sinceRepaint_;
  bool inRun_ = false;
  QString pending_;                // text of the run not yet in the area
  qsizetype pendingScrolled_ = 0;  // how much of it ends with a scroll to the end
};

/// The program's only window: headings, the data folder field with Browse, the start button
/// and the message log, placed at fixed pixel positions.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  /// Answers the folder question: the chosen path, or the empty text when cancelled.
  using FolderChooser = std::function<QString()>;
  /// Runs the batch over a folder text, reporting into the log.
  using Runner = std::function<void(const std::string& datadir, MessageLog& log)>;

  /// Builds the window in the given layout; dirName starts as "C:" on Windows, empty elsewhere.
  explicit MainWindow(Layout layout, QWidget* parent = nullptr);

  /// The current data folder: set when the window is built and afterwards only by askdir.
  const QString& dirName() const { return dirName_; }

  /// The log on the text area, which outlives every run.
  MessageLog& messageLog() { return *log_; }

  /// Replaces the platform's folder chooser (tests answer it themselves).
  void setFolderChooser(FolderChooser chooser);

  /// Replaces startproc as what the start button runs (tests observe the run through it).
  void setRunner(Runner runner);

 public slots:
  /// The Browse handler: asks for a folder and shows it, with a trailing "/" added when the
  /// path ends in neither "/" nor "\". A cancelled chooser changes nothing.
  void askdir();

  /// The start button's handler: runs the batch over dirName to its end.
  void startProcessing();

 private:
  QString dirName_;
  QLineEdit* folderField_ = nullptr;
  LogArea* log_ = nullptr;
  FolderChooser chooseFolder_;
  Runner run_;
};

}  // namespace fluency
