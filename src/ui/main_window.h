// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "common/message_log.h"
#include "operations/operations.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QThread;
class QUrl;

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

class FindingsWindow;
class AgreementDialog;

/// The program's window: headings, the data folder field with Browse, the start button and the
/// message log, placed at fixed pixel positions in the designed area ("designArea", 600 by 500
/// pixels); above it the menu bar, below it the status line that says what the last run, check
/// or comparison did.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  /// Answers the folder question: the chosen path, or the empty text when cancelled.
  using FolderChooser = std::function<QString()>;
  /// Runs the batch over a folder text, reporting into the log, until it ends or is asked to
  /// stop. It is called on the run's worker thread.
  using Runner =
      std::function<void(const std::string& folder, MessageLog& log, const StopRequest& stop)>;

  /// Answers a question for a file to save: the path, or the empty text when cancelled.
  using SaveChooser = std::function<QString(const QString& title, const QString& suggested)>;
  /// Opens a file or page with the program the system gives it; false when none could.
  using UrlOpener = std::function<bool(const QUrl& url)>;

  /// Builds the window in the given layout; the folder starts as "C:" on Windows, empty elsewhere.
  explicit MainWindow(Layout layout, QWidget* parent = nullptr);
  /// Stops a run that is still going, as closing the window does.
  ~MainWindow() override;

  /// The current data folder: set when the window is built and afterwards only by browseForFolder.
  const QString& folder() const { return folder_; }

  /// The log on the text area, which outlives every run.
  MessageLog& messageLog() { return *log_; }

  /// Whether a run, a check or a comparison is going: from its start until it has finished.
  bool isRunning() const { return worker_ != nullptr; }

  /// Replaces the platform's folder chooser (tests answer it themselves).
  void setFolderChooser(FolderChooser chooser);

  /// Replaces runFolder as what the start button runs (tests observe the run through it).
  void setRunner(Runner runner);

  /// Replaces the platform's save dialog (tests answer it themselves).
  void setSaveChooser(SaveChooser chooser);

  /// Replaces the desktop's opener of files, folders and pages (tests record what is opened).
  void setUrlOpener(UrlOpener opener);

  /// Makes path the data folder, as Browse does with a chosen folder: with one trailing "/"
  /// added when it ends in neither "/" nor "\". Used for a folder given to the program or
  /// dropped onto the window. The empty text changes nothing.
  void chooseFolder(const QString& path);

  /// What the status line says now.
  QString statusText() const;

  /// The findings window of the last check, if there was one.
  FindingsWindow* findingsWindow() const { return findings_; }

  /// The dialog of Compare annotators, made at its first use.
  AgreementDialog* agreementDialog() const { return agreementDialog_; }

  /// The last run's summary, if the last work was a run of the window's own.
  const std::optional<RunSummary>& lastRun() const { return lastRun_; }

  /// Runs the check of the folder on the worker thread; the findings window shows what it finds.
  void checkFolder();
  /// Asks where to save the report page, then runs the folder writing it, and opens it.
  void makeReport();
  /// Asks where to save the events table, refuses what --events refuses, then runs with it.
  void exportEvents();
  /// Shows the dialog of Compare annotators.
  void compareAnnotators();
  /// Compares as the dialog asks, on the worker thread, and opens the page.
  void startComparison();
  /// Opens the folder that holds the last table written.
  void openTableFolder();
  /// Shows the names the last run skipped.
  void showSkippedNames();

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
  /// A check has ended and the findings window shows what it found.
  void checkFinished();
  /// A comparison has ended and the status line says how.
  void comparisonFinished();

 protected:
  /// Closing the window during a run stops the run after the file in hand and waits for it.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  /// A folder dragged from a file manager is taken, as if chosen with Browse.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  /// What the worker thread is doing.
  enum class Work { None, Run, Check, Comparison };

  void buildMenus();
  void buildStatusLine();
  void placeAreas();
  void startRun(const std::optional<std::string>& reportPath,
                const std::optional<std::string>& eventsPath = std::nullopt);
  void startWork(Work work, std::function<void()> job);
  void takeRunText();
  void insertRunText();
  void endRun();
  void stopRun();
  void setBusy(bool busy);
  /// Called from the worker thread: shows done of total in the status line soon.
  void postProgress(std::size_t done, std::size_t total);
  void showProgress();
  void showRunStatus();
  void showCheckStatus();
  void showComparisonStatus();
  void setStatus(const QString& text, int icon, bool warning);
  void openUrl(const QUrl& url, const QString& what);

  QMenuBar* menuBar_ = nullptr;
  QWidget* design_ = nullptr;
  QWidget* statusLine_ = nullptr;
  QLabel* statusIcon_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QPushButton* openFolderButton_ = nullptr;
  QPushButton* skippedButton_ = nullptr;
  QPushButton* checkButton_ = nullptr;
  QList<QAction*> workActions_;
  FindingsWindow* findings_ = nullptr;
  AgreementDialog* agreementDialog_ = nullptr;
  SaveChooser chooseSaveFile_;
  UrlOpener openUrl_;
  bool customRunner_ = false;
  Work work_ = Work::None;
  bool closing_ = false;  // the window is closing: the work's end shows nothing
  std::function<void()> job_;
  std::optional<RunSummary> lastRun_;
  std::optional<CheckSummary> lastCheck_;
  std::optional<AgreementSummary> lastComparison_;
  std::optional<std::string> reportToOpen_;
  QString lastTable_;
  std::atomic<std::size_t> progressDone_{0};
  std::atomic<std::size_t> progressTotal_{0};
  std::atomic<bool> progressPosted_{false};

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
