// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "common/message_log.h"

class QCloseEvent;
class QLineEdit;
class QPushButton;
class QThread;

namespace fluency {

class RunLog;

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

  /// Inserts a run's text at the insertion cursor and scrolls to the end after its first
  /// `scrolled` characters (up to its last line end), as each of its lines would have.
  void appendRunText(const QString& text, qsizetype scrolled);

 private:
  void insertAtCursor(const QString& text);
  void scrollToEnd();
};

/// The program's only window: headings, the data folder field with Browse, the start button
/// and the message log, placed at fixed pixel positions.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  /// Answers the folder question: the chosen path, or the empty text when cancelled.
  using FolderChooser = std::function<QString()>;
  /// Runs the batch over a folder text, reporting into the log, until it ends or is asked to
  /// stop. It is called on the run's worker thread.
  using Runner =
      std::function<void(const std::string& folder, MessageLog& log, const StopRequest& stop)>;

  /// Builds the window in the given layout; the folder starts as "C:" on Windows, empty elsewhere.
  explicit MainWindow(Layout layout, QWidget* parent = nullptr);
  /// Stops a run that is still going, as closing the window does.
  ~MainWindow() override;

  /// The current data folder: set when the window is built and afterwards only by browseForFolder.
  const QString& folder() const { return folder_; }

  /// The log on the text area, which outlives every run.
  MessageLog& messageLog() { return *log_; }

  /// Whether a run is going: from the start button's click until runFinished.
  bool isRunning() const { return worker_ != nullptr; }

  /// Replaces the platform's folder chooser (tests answer it themselves).
  void setFolderChooser(FolderChooser chooser);

  /// Replaces runFolder as what the start button runs (tests observe the run through it).
  void setRunner(Runner runner);

  /// The least time between two insertions of a run's text into the log; the first line of a
  /// run goes in at once.
  static constexpr qint64 kLogIntervalMs = 50;

 public slots:
  /// The Browse handler: asks for a folder and shows it, with a trailing "/" added when the
  /// path ends in neither "/" nor "\". A cancelled chooser changes nothing.
  void browseForFolder();

  /// The start button's handler: starts the batch over the folder on a worker thread and returns.
  /// The start button stays disabled until the run ends.
  void startProcessing();

 signals:
  /// A run has ended (or stopped, when the window closed) and all its text is in the log.
  void runFinished();

 protected:
  /// Closing the window during a run stops the run after the file in hand and waits for it.
  void closeEvent(QCloseEvent* event) override;

 private:
  void takeRunText();
  void insertRunText();
  void endRun();
  void stopRun();

  QString folder_;
  QLineEdit* folderField_ = nullptr;
  QPushButton* startButton_ = nullptr;
  LogArea* log_ = nullptr;
  FolderChooser chooseFolder_;
  Runner run_;
  std::unique_ptr<RunLog> runLog_;  // where the run writes; the event thread takes it from there
  QThread* worker_ = nullptr;
  quint64 runNumber_ = 0;
  StopRequest stop_;
  QTimer logTimer_;
  QElapsedTimer sinceLogInsert_;
  // Where the focus went when the run disabled the focused start button; empty otherwise.
  std::optional<QPointer<QWidget>> focusTakenFromStart_;
};

}  // namespace fluency
