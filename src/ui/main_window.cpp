// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSysInfo>
#include <QTextCursor>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <mutex>
#include <optional>
#include <utility>

#include "batch/batch_run.h"
#include "common/file_access.h"
#include "common/licence.h"
#include "ui/corpus_dialogs.h"

namespace fluency {

namespace {

constexpr int kWindowWidth = 600;
constexpr int kWindowHeight = 500;
constexpr int kInstructionWrapWidth = 400;
constexpr QPoint kFieldLabelAt{20, 150};
// The gap the Browse button leaves to the window's right edge.
constexpr int kRightMargin = 10;
constexpr int kSmallestPoints = 6;
constexpr int kLogLines = 12;
constexpr int kWindowsLogBorder = 2;
// The status line below the designed area: room for three lines of text above its buttons.
constexpr int kStatusLineHeight = 96;

QFont helvetica(int points) { return QFont(QStringLiteral("Helvetica"), points); }

/// What differs between the two layouts; everything else is shared. An element without a
/// font keeps the toolkit's default one.
struct LayoutValues {
  QFont headingFont;
  QString subtitle;
  QFont subtitleFont;
  QPoint subtitleAt;
  QString credit;
  std::optional<QFont> creditFont;
  QString instruction;
  std::optional<QFont> instructionFont;
  QPoint instructionAt;
  int fieldChars;
  QString initialFolder;
  int logChars;
};

LayoutValues valuesFor(Layout layout) {
  if (layout == Layout::Windows) {
    return {
        .headingFont = helvetica(16),
        .subtitle = QStringLiteral("A Tool for Calculating Talvex Measures"),
        .subtitleFont = helvetica(12),
        .subtitleAt = {150, 40},
        .credit = QStringLiteral("Written by the Talvex Calculator developers"),
        .creditFont = std::nullopt,
        .instruction = QStringLiteral(
            "Select the folder where your data files are and click START PROCESSING."),
        .instructionFont = std::nullopt,
        .instructionAt = {80, 120},
        .fieldChars = 80,
        .initialFolder = QStringLiteral("C:"),
        .logChars = 60,
    };
  }
  return {
      .headingFont = helvetica(18),
      .subtitle = QStringLiteral("A Tool for Calculating Fluency-related Measures"),
      .subtitleFont = helvetica(14),
      .subtitleAt = {130, 40},
      .credit = QStringLiteral("The Talvex Calculator developers"),
      .creditFont = helvetica(12),
      .instruction = QStringLiteral("Select your data folder and click START PROCESSING."),
      .instructionFont = QFont(QStringLiteral("Arial"), 12),
      .instructionAt = {125, 120},
      .fieldChars = 52,
      .initialFolder = QString(),
      .logChars = 70,
  };
}

/// Puts w at its size hint with its top-left corner at `at`.
void placeAtHint(QWidget& w, QPoint at) {
  w.ensurePolished();
  w.setGeometry(QRect(at, w.sizeHint()));
}

QLabel* addLabel(QWidget& window, const char* name, const QString& text, QPoint at,
                 const std::optional<QFont>& font = std::nullopt) {
  auto* label = new QLabel(text, &window);
  label->setObjectName(QLatin1String(name));
  if (font) label->setFont(*font);
  placeAtHint(*label, at);
  return label;
}

/// Places the instruction at `at`, wrapped at kInstructionWrapWidth pixels as designed. With a
/// font wider than the designed one (Arial's or Helvetica's widths, which Liberation Sans
/// shares), the wrapped text would run into the field label below, at y `below`: it then
/// takes the room to the window's right edge, and where even that is too narrow, a smaller
/// size of its font, until it ends above the label.
void placeInstruction(QLabel& instruction, QPoint at, int below) {
  instruction.ensurePolished();
  const int room = below - at.y();
  int width = kInstructionWrapWidth;
  if (instruction.heightForWidth(width) > room) {
    width = kWindowWidth - kRightMargin - at.x();
    QFont font = instruction.font();
    while (instruction.heightForWidth(width) > room && font.pointSize() > kSmallestPoints) {
      font.setPointSize(font.pointSize() - 1);
      instruction.setFont(font);
    }
  }
  instruction.setGeometry(QRect(at, QSize(width, instruction.heightForWidth(width))));
}

/// The width of a line edit whose text area holds `chars` average characters of its font:
/// the style adds the frame around the text area, as it does for the edit's own size hint.
int lineEditWidth(QLineEdit& field, int chars) {
  field.ensurePolished();
  // QLineEdit keeps this many pixels between its frame and its text on either side.
  constexpr int kTextInset = 2;
  const QMargins margins = field.textMargins();
  const QFontMetrics metrics(field.font());
  const QSize text(
      chars * metrics.averageCharWidth() + 2 * kTextInset + margins.left() + margins.right(),
      field.sizeHint().height());
  QStyleOptionFrame option;
  option.initFrom(&field);
  option.rect = field.rect();
  option.lineWidth = field.hasFrame()
                         ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  return field.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &field).width();
}

/// The size of a text area whose text fills `lines` lines of `chars` average characters.
QSize textAreaSize(QPlainTextEdit& area, int chars, int lines) {
  area.ensurePolished();
  const QFontMetrics metrics(area.font());
  const int around = 2 * (area.frameWidth() + qRound(area.document()->documentMargin()));
  return {chars * metrics.averageCharWidth() + around, lines * metrics.lineSpacing() + around};
}

}  // namespace

Layout platformLayout() {
  return QSysInfo::productType() == QLatin1String("windows") ? Layout::Windows : Layout::Other;
}

namespace {

/// Log texts are UTF-8 throughout the batch.
QString utf8Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

/// The log a run writes to from its worker thread. The text waits here until the window's event
/// thread takes it into the text area, so that the run never waits for the window.
class RunLog final : public MessageLog {
 public:
  /// What the run wrote since the last take: the text, and how much of it ends with a scroll to
  /// the end (up to its last line end).
  struct Text {
    QString text;
    qsizetype scrolled = 0;
  };

  /// wake is called on the run's thread whenever text comes while none waits.
  explicit RunLog(std::function<void()> wake) : wake_(std::move(wake)) {}

  /// Adds text and a line end; safe on any thread.
  void appendLine(std::string_view text) override;
  /// Adds text alone; safe on any thread.
  void appendPlain(std::string_view text) override;

  /// Takes the text waiting, leaving none.
  Text take();

 private:
  void add(std::string_view text, bool scroll);

  std::mutex mutex_;
  Text waiting_;
  std::function<void()> wake_;
};

void RunLog::appendLine(std::string_view text) { add(text, true); }

void RunLog::appendPlain(std::string_view text) { add(text, false); }

void RunLog::add(std::string_view text, bool scroll) {
  QString piece = utf8Text(text);
  if (scroll) piece += QLatin1Char('\n');
  bool wasEmpty = false;
  {
    const std::lock_guard lock(mutex_);
    wasEmpty = waiting_.text.isEmpty();
    waiting_.text += piece;
    if (scroll) waiting_.scrolled = waiting_.text.size();
  }
  // One wake per batch: the text that comes before the window takes it joins the batch.
  if (wasEmpty && !piece.isEmpty()) wake_();
}

RunLog::Text RunLog::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(waiting_, Text{});
}

LogArea::LogArea(QWidget* parent) : QPlainTextEdit(parent) {}

void LogArea::appendLine(std::string_view text) {
  const QString line = utf8Text(text) + QLatin1Char('\n');
  appendRunText(line, line.size());
}

void LogArea::appendPlain(std::string_view text) { appendRunText(utf8Text(text), 0); }

void LogArea::appendRunText(const QString& text, qsizetype scrolled) {
  // The area is the window's: only its event thread writes to it.
  Q_ASSERT(QThread::currentThread() == thread());
  // The part up to the last line end is followed by a scroll to the end, as each of its lines
  // was; what a plain append put after it is not.
  if (scrolled > 0) {
    insertAtCursor(text.left(scrolled));
    scrollToEnd();
  }
  if (scrolled < text.size()) insertAtCursor(text.mid(scrolled));
}

void LogArea::scrollToEnd() {
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->maximum());
}

void LogArea::insertAtCursor(const QString& text) {
  // Insert through a copy of the area's cursor: the area's own cursor sits at the same place
  // and moves on past the new text, while the view stays where it is (setTextCursor would
  // scroll to the cursor). A selection the user left is kept, not replaced.
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  cursor.insertText(text);
}

MainWindow::MainWindow(Layout layout, QWidget* parent)
    : QWidget(parent),
      chooseFolder_([this] { return QFileDialog::getExistingDirectory(this); }),

      runLog_(std::make_unique<RunLog>([this] {
        QMetaObject::invokeMethod(this, &MainWindow::takeRunText, Qt::QueuedConnection);
      })) {
  chooseSaveFile_ = [this](const QString& title, const QString& suggested) {
    return QFileDialog::getSaveFileName(this, title, suggested);
  };
  openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  const LayoutValues v = valuesFor(layout);
  setWindowTitle(QStringLiteral("Talvex Calculator"));
  setAcceptDrops(true);
  buildMenus();
  // The designed area keeps its size and every position in it; the menu bar and the status
  // line stand outside it, and the window grows by their heights.
  design_ = new QWidget(this);
  design_->setObjectName(QStringLiteral("designArea"));
  design_->setAccessibleName(QStringLiteral("Data folder and run"));
  QWidget& area = *design_;

  addLabel(area, "heading", QStringLiteral("Talvex Calculator (Version " TALVEX_VERSION ")"),
           {140, 10}, v.headingFont);
  addLabel(area, "subtitle", v.subtitle, v.subtitleAt, v.subtitleFont);
  addLabel(area, "credit", v.credit, {110, 70}, v.creditFont);

  auto* instruction = new QLabel(v.instruction, &area);
  instruction->setObjectName(QStringLiteral("instruction"));
  if (v.instructionFont) instruction->setFont(*v.instructionFont);
  instruction->setWordWrap(true);
  placeInstruction(*instruction, v.instructionAt, kFieldLabelAt.y());

  addLabel(area, "fieldLabel", QStringLiteral("Data folder:"), kFieldLabelAt);

  folderField_ = new QLineEdit(&area);
  folderField_->setObjectName(QStringLiteral("folderField"));
  folderField_->setGeometry(20, 170, lineEditWidth(*folderField_, v.fieldChars),
                            folderField_->sizeHint().height());
  folder_ = v.initialFolder;
  folderField_->setText(folder_);
  folderField_->setAccessibleName(QStringLiteral("Data folder"));

  auto* browse = new QPushButton(QStringLiteral("Browse"), &area);
  browse->setObjectName(QStringLiteral("browseButton"));
  placeAtHint(*browse, {510, 167});
  browse->setAccessibleName(QStringLiteral("Browse for the data folder"));
  connect(browse, &QPushButton::clicked, this, &MainWindow::browseForFolder);

  auto* start = new QPushButton(QStringLiteral("START PROCESSING"), &area);
  start->setObjectName(QStringLiteral("startButton"));
  placeAtHint(*start, {220, 220});
  connect(start, &QPushButton::clicked, this, &MainWindow::startProcessing);
  start->setAccessibleName(QStringLiteral("Start processing"));
  start->setAccessibleDescription(
      QStringLiteral("Analyses every TextGrid file of the data folder and writes measures.csv"));
  startButton_ = start;
  logTimer_.setSingleShot(true);
  connect(&logTimer_, &QTimer::timeout, this, &MainWindow::insertRunText);

  log_ = new LogArea(&area);
  log_->setObjectName(QStringLiteral("messageLog"));
  if (layout == Layout::Windows) {
    log_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    log_->setLineWidth(kWindowsLogBorder);
  } else {
    QPalette palette = log_->palette();
    palette.setColor(QPalette::Base, QColor(QStringLiteral("#FFF")));
    log_->setPalette(palette);
  }
  log_->setGeometry(QRect({50, 270}, textAreaSize(*log_, v.logChars, kLogLines)));
  log_->setAccessibleName(QStringLiteral("Message log"));

  buildStatusLine();
  const int menuHeight = menuBar_->isNativeMenuBar() ? 0 : menuBar_->sizeHint().height();
  resize(kWindowWidth, menuHeight + kWindowHeight + kStatusLineHeight);
  placeAreas();
}

void MainWindow::setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

void MainWindow::setRunner(Runner runner) {
  run_ = std::move(runner);
  customRunner_ = true;
}

void MainWindow::setSaveChooser(SaveChooser chooser) { chooseSaveFile_ = std::move(chooser); }

void MainWindow::setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

void MainWindow::browseForFolder() { chooseFolder(chooseFolder_()); }

void MainWindow::chooseFolder(const QString& path) {
  QString chosen = path;
  // A cancelled chooser answers with the empty text: the folder chosen before stays, in the
  // window and in the field alike.
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith(QLatin1Char('/')) && !chosen.endsWith(QLatin1Char('\\'))) {
    chosen += QLatin1Char('/');
  }
  folder_ = chosen;
  folderField_->setText(folder_);
}

void MainWindow::startProcessing() { startRun(std::nullopt); }

void MainWindow::startRun(const std::optional<std::string>& reportPath,
                          const std::optional<std::string>& eventsPath) {
  // The button is disabled during a run; a call meanwhile changes nothing.
  if (isRunning()) return;
  // Paths and log texts are UTF-8 throughout the batch; only its file layer speaks the
  // platform's own form of them.
  const std::string folder = folder_.toUtf8().toStdString();
  stop_.clear();
  sinceLogInsert_.invalidate();
  lastRun_.reset();
  if (customRunner_) {
    startWork(Work::Run,
              [run = run_, folder, &log = *runLog_, &stop = stop_] { run(folder, log, stop); });
    return;
  }
  startWork(Work::Run, [this, folder, reportPath, eventsPath, &log = *runLog_, &stop = stop_] {
    RunSummary summary = runOperation(
        {folder, reportPath, 0, eventsPath, IdentifierForm::formula}, log,
        [this](std::size_t done, std::size_t total) { postProgress(done, total); }, &stop);
    // Read on the event thread once the worker has finished (endRun waits for it).
    lastRun_ = std::move(summary);
  });
}

void MainWindow::startWork(Work work, std::function<void()> job) {
  work_ = work;
  progressDone_ = 0;
  progressTotal_ = 0;
  // Disabling the focused button hands the focus on to the next element, the log. It comes back
  // when the run ends unless the user moved it meanwhile, so that the keyboard finds the window
  // as it left it (Tab from the button still leads into the log).
  const bool buttonHadFocus = focusWidget() == startButton_;
  setBusy(true);
  focusTakenFromStart_ =
      buttonHadFocus ? std::optional<QPointer<QWidget>>(focusWidget()) : std::nullopt;
  // The window stays usable during the run: the cursor says that work goes on behind it.
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  setStatus(work == Work::Run     ? QStringLiteral("Running…")
            : work == Work::Check ? QStringLiteral("Checking…")
                                  : QStringLiteral("Comparing…"),
            -1, false);
  worker_ = QThread::create(std::move(job));
  // A run the window ended itself (at its closing) may still have its finish queued: only the
  // finish of the run going now ends it.
  const quint64 number = ++runNumber_;
  connect(
      worker_, &QThread::finished, this,
      [this, number] {
        if (isRunning() && number == runNumber_) endRun();
      },
      Qt::QueuedConnection);
  worker_->start();
}

void MainWindow::setBusy(bool busy) {
  startButton_->setEnabled(!busy);
  for (QAction* action : std::as_const(workActions_)) action->setEnabled(!busy);
  checkButton_->setEnabled(!busy);
}

void MainWindow::postProgress(std::size_t done, std::size_t total) {
  progressDone_ = done;
  progressTotal_ = total;
  // One queued call at a time: the counts it shows are the latest when it comes.
  if (!progressPosted_.exchange(true)) {
    QMetaObject::invokeMethod(this, &MainWindow::showProgress, Qt::QueuedConnection);
  }
}

void MainWindow::showProgress() {
  progressPosted_ = false;
  if (!isRunning()) return;
  const QString doing = work_ == Work::Run     ? QStringLiteral("Running")
                        : work_ == Work::Check ? QStringLiteral("Checking")
                                               : QStringLiteral("Comparing");
  const QString unit =
      work_ == Work::Comparison ? QStringLiteral("pairs of files") : QStringLiteral("data files");
  setStatus(QStringLiteral("%1: %2 of %3 %4 done")
                .arg(doing)
                .arg(progressDone_.load())
                .arg(progressTotal_.load())
                .arg(unit),
            -1, false);
}

void MainWindow::takeRunText() {
  // Thousands of one-line insertions would cost more than the run's files: a run's text goes
  // into the log at most every kLogIntervalMs, in one insertion, its first line at once.
  if (logTimer_.isActive()) return;
  const qint64 since = sinceLogInsert_.isValid() ? sinceLogInsert_.elapsed() : kLogIntervalMs;
  if (since >= kLogIntervalMs) {
    insertRunText();
  } else {
    logTimer_.start(static_cast<int>(kLogIntervalMs - since));
  }
}

void MainWindow::insertRunText() {
  const RunLog::Text text = runLog_->take();
  if (text.text.isEmpty()) return;
  log_->appendRunText(text.text, text.scrolled);
  sinceLogInsert_.start();
}

void MainWindow::endRun() {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
  logTimer_.stop();
  insertRunText();
  QGuiApplication::restoreOverrideCursor();
  setBusy(false);
  if (focusTakenFromStart_ && focusWidget() == *focusTakenFromStart_) startButton_->setFocus();
  focusTakenFromStart_.reset();
  const Work done = std::exchange(work_, Work::None);
  // A window that is closing shows nothing more; its run still says that it has ended.
  if (closing_) {
    if (done == Work::Run) emit runFinished();
    return;
  }
  switch (done) {
    case Work::Run:
      showRunStatus();
      emit runFinished();
      break;
    case Work::Check:
      showCheckStatus();
      emit checkFinished();
      break;
    case Work::Comparison:
      showComparisonStatus();
      emit comparisonFinished();
      break;
    case Work::None:
      break;
  }
}

void MainWindow::stopRun() {
  if (!isRunning()) return;
  // The run ends after the file in hand and closes the table; waiting for it here means the
  // rows so far are in the table when the window is gone, and nothing of the run outlives it.
  stop_.request();
  closing_ = true;
  endRun();
  closing_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  stopRun();
  QWidget::closeEvent(event);
}

MainWindow::~MainWindow() { stopRun(); }

namespace {

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString sentence(const std::string& text) {
  QString line = fromUtf8(text);
  if (!line.isEmpty()) line[0] = line[0].toUpper();
  return line;
}

/// Where the user guide shipped with the program lies: beside it (Windows, macOS bundle) or in
/// the system's documentation folder; empty when it is in neither.
QString shippedGuide() {
  const QDir here(QCoreApplication::applicationDirPath());
  for (const char* relative :
       {"user-guide.md", "../share/doc/talvex/user-guide.md", "../Resources/user-guide.md"}) {
    const QString path = here.absoluteFilePath(QLatin1String(relative));
    if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
  }
  return {};
}

}  // namespace

void MainWindow::buildMenus() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("menuBar"));
  menuBar_->setAccessibleName(QStringLiteral("Menu bar"));

  const auto add = [this](QMenu* menu, const QString& text, const char* name,
                          const QKeySequence& keys, auto slot) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };

  QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  add(file, QStringLiteral("&Choose data folder…"), "chooseFolderAction", QKeySequence::Open,
      &MainWindow::browseForFolder);
  add(file, QStringLiteral("&Open the table's folder"), "openTableFolderAction", {},
      &MainWindow::openTableFolder);
  file->addSeparator();
  QAction* quit =
      add(file, QStringLiteral("&Quit"), "quitAction", QKeySequence::Quit, &QWidget::close);
  quit->setMenuRole(QAction::QuitRole);

  QMenu* corpus = menuBar_->addMenu(QStringLiteral("&Corpus"));
  corpus->setObjectName(QStringLiteral("corpusMenu"));
  workActions_ << add(corpus, QStringLiteral("C&heck folder"), "checkAction",
                      QKeySequence(Qt::CTRL | Qt::Key_K), &MainWindow::checkFolder);
  workActions_ << add(corpus, QStringLiteral("Make &report…"), "reportAction",
                      QKeySequence(Qt::CTRL | Qt::Key_R), &MainWindow::makeReport);
  workActions_ << add(corpus, QStringLiteral("Compare &annotators…"), "agreementAction", {},
                      &MainWindow::compareAnnotators);
  corpus->addSeparator();
  workActions_ << add(corpus, QStringLiteral("Export &events…"), "eventsAction", {},
                      &MainWindow::exportEvents);

  QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("helpMenu"));
  add(help, QStringLiteral("User &guide"), "guideAction", QKeySequence::HelpContents, [this] {
    const QString guide = shippedGuide();
    if (guide.isEmpty()) {
      QMessageBox::information(this, windowTitle(),
                               QStringLiteral("The user guide (user-guide.md) is not installed "
                                              "beside the program."));
      return;
    }
    openUrl(QUrl::fromLocalFile(guide), QStringLiteral("the user guide"));
  });
  QAction* about = add(help, QStringLiteral("&About Talvex Calculator"), "aboutAction", {}, [this] {
    QMessageBox::about(this, QStringLiteral("About Talvex Calculator"),
                       QStringLiteral("Talvex Calculator " TALVEX_VERSION "\n\n") +
                           fromUtf8(std::string(kLicenceNotice)));
  });
  about->setMenuRole(QAction::AboutRole);
}

void MainWindow::buildStatusLine() {
  statusLine_ = new QWidget(this);
  statusLine_->setObjectName(QStringLiteral("statusLine"));
  statusLine_->setAccessibleName(QStringLiteral("Status line"));
  // The text takes the whole width; the buttons that act on it stand below it, to the right.
  auto* column = new QVBoxLayout(statusLine_);
  column->setContentsMargins(10, 4, 10, 6);
  column->setSpacing(2);
  auto* textRow = new QHBoxLayout;
  column->addLayout(textRow);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  statusIcon_ = new QLabel(statusLine_);
  statusIcon_->setObjectName(QStringLiteral("statusIcon"));
  statusIcon_->setFixedSize(20, 20);
  textRow->addWidget(statusIcon_, 0, Qt::AlignTop);
  statusLabel_ = new QLabel(statusLine_);
  statusLabel_->setObjectName(QStringLiteral("statusText"));
  statusLabel_->setWordWrap(true);
  statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  textRow->addWidget(statusLabel_, 1);
  const auto button = [this, row](const QString& text, const char* name, const QString& accessible,
                                  auto slot) {
    auto* b = new QPushButton(text, statusLine_);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(accessible);
    b->hide();
    connect(b, &QPushButton::clicked, this, slot);
    row->addWidget(b);
    return b;
  };
  checkButton_ = button(QStringLiteral("Check folder"), "statusCheckButton",
                        QStringLiteral("Check the data folder"), &MainWindow::checkFolder);
  skippedButton_ =
      button(QStringLiteral("Skipped…"), "skippedButton",
             QStringLiteral("Show the names the run skipped"), &MainWindow::showSkippedNames);
  openFolderButton_ =
      button(QStringLiteral("Open folder"), "openFolderButton",
             QStringLiteral("Open the folder of the table"), &MainWindow::openTableFolder);
  setStatus(QStringLiteral("Choose your data folder, then START PROCESSING, or check it first "
                           "(Corpus menu)."),
            -1, false);
}

void MainWindow::placeAreas() {
  const int menuHeight = menuBar_->isNativeMenuBar() ? 0 : menuBar_->sizeHint().height();
  if (menuHeight > 0) menuBar_->setGeometry(0, 0, width(), menuHeight);
  design_->setGeometry(0, menuHeight, kWindowWidth, kWindowHeight);
  statusLine_->setGeometry(0, menuHeight + kWindowHeight, width(),
                           std::max(kStatusLineHeight, height() - menuHeight - kWindowHeight));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (design_ != nullptr) placeAreas();
}

void MainWindow::setStatus(const QString& text, int icon, bool warning) {
  statusLabel_->setText(text);
  // The icon says it in words too, for a screen reader: no state rests on colour alone.
  switch (icon) {
    case QStyle::SP_MessageBoxCritical:
      statusIcon_->setAccessibleName(QStringLiteral("Error"));
      break;
    case QStyle::SP_MessageBoxWarning:
      statusIcon_->setAccessibleName(QStringLiteral("Warning"));
      break;
    case QStyle::SP_MessageBoxInformation:
      statusIcon_->setAccessibleName(QStringLiteral("Note"));
      break;
    case QStyle::SP_DialogApplyButton:
      statusIcon_->setAccessibleName(QStringLiteral("Done"));
      break;
    default:
      statusIcon_->setAccessibleName(QStringLiteral("Working"));
      break;
  }
  if (icon < 0) {
    statusIcon_->clear();
  } else {
    statusIcon_->setPixmap(
        style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)).pixmap(20, 20));
  }
  QPalette palette = statusLabel_->palette();
  palette.setColor(QPalette::WindowText, warning
                                             ? QColor(0xa0, 0x20, 0x00)
                                             : QApplication::palette().color(QPalette::WindowText));
  statusLabel_->setPalette(palette);
  statusLabel_->setAccessibleDescription(QStringLiteral("Status"));
  for (QPushButton* b : {checkButton_, skippedButton_, openFolderButton_}) {
    if (b != nullptr) b->hide();
  }
}

QString MainWindow::statusText() const { return statusLabel_->text(); }

void MainWindow::showRunStatus() {
  if (!lastRun_) {
    setStatus(QStringLiteral("The run has ended."), -1, false);
    return;
  }
  const RunSummary& run = *lastRun_;
  lastTable_ = fromUtf8(run.tablePath);
  QString text;
  int icon = QStyle::SP_DialogApplyButton;
  bool warning = false;
  bool pointToCheck = false;
  const QString table = QDir::toNativeSeparators(lastTable_);
  const QString rows =
      run.rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(run.rows);
  if (run.failure && !run.started) {
    text = sentence(*run.failure);
    icon = QStyle::SP_MessageBoxCritical;
    warning = true;
  } else {
    switch (run.outcome) {
      case RunOutcome::AllAnalysed:
        text =
            QStringLiteral("Done: %1 of %2 data files analysed.").arg(run.rows).arg(run.dataFiles);
        if (run.stoppedOnRequest) {
          text = QStringLiteral("Stopped on request: %1 of %2 data files analysed.")
                     .arg(run.rows)
                     .arg(run.dataFiles);
          icon = QStyle::SP_MessageBoxWarning;
          warning = true;
        }
        text += QStringLiteral("\nTable: %1, %2.").arg(table, rows);
        break;
      case RunOutcome::FileFailed:
        text = QStringLiteral(
                   "STOPPED at %1: %2 of %3 data files were not analysed. Check folder "
                   "lists what would stop a run.\nTable: %4, %5.")
                   .arg(fromUtf8(run.failedFile.value_or(std::string())))
                   .arg(notAnalysedCount(run))
                   .arg(run.dataFiles)
                   .arg(table, rows);
        icon = QStyle::SP_MessageBoxCritical;
        warning = true;
        pointToCheck = true;
        break;
      case RunOutcome::NoDataFile:
        text =
            QStringLiteral("No data file found: the table %1 holds the heading alone.").arg(table);
        icon = QStyle::SP_MessageBoxWarning;
        warning = true;
        break;
      case RunOutcome::FolderUnusable:
        text = QStringLiteral("The run could not start: the log says why.");
        icon = QStyle::SP_MessageBoxCritical;
        warning = true;
        lastTable_.clear();
        break;
    }
    if (run.failure) text += QStringLiteral(" ") + sentence(*run.failure) + QLatin1Char('.');
  }
  if (!run.skipped.empty()) {
    text += run.skipped.size() == 1 ? QStringLiteral(" 1 name skipped.")
                                    : QStringLiteral(" %1 names skipped.").arg(run.skipped.size());
  }
  setStatus(text, icon, warning);
  checkButton_->setVisible(pointToCheck);
  skippedButton_->setVisible(!run.skipped.empty());
  openFolderButton_->setVisible(!lastTable_.isEmpty() &&
                                run.outcome != RunOutcome::FolderUnusable && run.started);
  if (reportToOpen_) {
    const std::string page = *std::exchange(reportToOpen_, std::nullopt);
    if (!run.failure && run.started && run.outcome != RunOutcome::FolderUnusable) {
      openUrl(QUrl::fromLocalFile(QFileInfo(fromUtf8(page)).absoluteFilePath()),
              QStringLiteral("the report"));
    } else if (run.failure && run.started) {
      QMessageBox::warning(this, windowTitle(), sentence(*run.failure) + QLatin1Char('.'));
    }
  }
}

void MainWindow::checkFolder() {
  if (isRunning()) return;
  const std::string folder = folder_.toUtf8().toStdString();
  lastCheck_.reset();
  stop_.clear();
  startWork(Work::Check, [this, folder, &stop = stop_] {
    CheckSummary check = checkOperation(
        folder, 0, [this](std::size_t done, std::size_t total) { postProgress(done, total); },
        &stop);
    lastCheck_ = std::move(check);
  });
}

void MainWindow::showCheckStatus() {
  if (!lastCheck_) return;
  const CheckSummary& check = *lastCheck_;
  if (findings_ == nullptr) findings_ = new FindingsWindow(chooseSaveFile_, openUrl_, this);
  findings_->show(check, QDir::toNativeSeparators(folder_));
  if (check.failure) {
    setStatus(sentence(*check.failure), QStyle::SP_MessageBoxCritical, true);
    return;
  }
  const std::vector<std::string> closing = checkClosingLines(check);
  setStatus(fromUtf8(closing.back()),
            checkPassed(check) ? (check.slips > 0 ? QStyle::SP_MessageBoxInformation
                                                  : QStyle::SP_DialogApplyButton)
                               : QStyle::SP_MessageBoxCritical,
            !checkPassed(check));
}

void MainWindow::makeReport() {
  if (isRunning()) return;
  const QString suggested =
      folder_.isEmpty() ? QStringLiteral("report.html") : folder_ + QStringLiteral("report.html");
  const QString path = chooseSaveFile_(QStringLiteral("Save the report page"), suggested);
  if (path.isEmpty()) return;
  const std::string page = path.toUtf8().toStdString();
  const std::string folder = folder_.toUtf8().toStdString();
  if (const Result<void> allowed = mayWriteReport(page, folder); !allowed) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Refusing to write the report over ") + path +
                             QStringLiteral(": ") + fromUtf8(allowed.failure().text) +
                             QLatin1Char('.'));
    return;
  }
  reportToOpen_ = page;
  startRun(page);
}

void MainWindow::exportEvents() {
  if (isRunning()) return;
  const QString suggested =
      folder_.isEmpty() ? QStringLiteral("events.csv") : folder_ + QStringLiteral("events.csv");
  const QString path = chooseSaveFile_(QStringLiteral("Save the events table"), suggested);
  if (path.isEmpty()) return;
  const std::string events = path.toUtf8().toStdString();
  const std::string folder = folder_.toUtf8().toStdString();
  if (const Result<void> allowed = mayWriteEventsTable(events, folder); !allowed) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Refusing to write the events table over ") + path +
                             QStringLiteral(": ") + fromUtf8(allowed.failure().text) +
                             QLatin1Char('.'));
    return;
  }
  startRun(std::nullopt, events);
}

void MainWindow::compareAnnotators() {
  if (isRunning()) return;
  if (agreementDialog_ == nullptr) {
    agreementDialog_ = new AgreementDialog(chooseFolder_, chooseSaveFile_, this);
    connect(agreementDialog_, &QDialog::accepted, this, &MainWindow::startComparison);
  }
  agreementDialog_->show();
  agreementDialog_->raise();
  agreementDialog_->activateWindow();
}

void MainWindow::startComparison() {
  if (isRunning() || agreementDialog_ == nullptr) return;
  const AgreementOptions options = agreementDialog_->options();
  lastComparison_.reset();
  stop_.clear();
  startWork(Work::Comparison, [this, options, &stop = stop_] {
    AgreementSummary summary = agreementOperation(
        options, [this](std::size_t done, std::size_t total) { postProgress(done, total); },
        &stop);
    lastComparison_ = std::move(summary);
  });
  reportToOpen_ = options.reportPath;
}

void MainWindow::showComparisonStatus() {
  if (!lastComparison_) return;
  const AgreementSummary& summary = *lastComparison_;
  const std::optional<std::string> page = std::exchange(reportToOpen_, std::nullopt);
  if (summary.failure) {
    setStatus(sentence(*summary.failure) + QLatin1Char('.'), QStyle::SP_MessageBoxCritical, true);
    QMessageBox::warning(this, windowTitle(), statusText());
    return;
  }
  const QStringList lines = fromUtf8(summary.text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QString text = lines.value(0);
  const std::size_t leftOut = summary.agreement ? summary.agreement->leftOut.size() : 0;
  if (leftOut > 0) text += QStringLiteral(" %1 left out.").arg(leftOut);
  text += QLatin1Char(' ') + lines.value(lines.size() - 1);
  setStatus(text,
            allCompared(summary) ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning,
            !allCompared(summary));
  statusLabel_->setToolTip(fromUtf8(summary.text));
  lastTable_ =
      agreementDialog_ != nullptr ? fromUtf8(agreementDialog_->options().table) : QString();
  openFolderButton_->setVisible(!lastTable_.isEmpty());
  if (page) {
    openUrl(QUrl::fromLocalFile(QFileInfo(fromUtf8(*page)).absoluteFilePath()),
            QStringLiteral("the agreement page"));
  }
}

void MainWindow::openTableFolder() {
  QString table = lastTable_;
  if (table.isEmpty()) table = fromUtf8(entryPath(folder_.toUtf8().toStdString(), kTableName));
  const QString folder = QFileInfo(table).absolutePath();
  openUrl(QUrl::fromLocalFile(folder), QStringLiteral("the folder ") + folder);
}

void MainWindow::showSkippedNames() {
  if (!lastRun_ || lastRun_->skipped.empty()) return;
  QString text;
  for (const SkippedName& name : lastRun_->skipped) {
    text += fromUtf8(name.name) + QStringLiteral(": ") + fromUtf8(name.why) + QLatin1Char('\n');
  }
  QMessageBox box(
      QMessageBox::Information, QStringLiteral("Names the run skipped"),
      QStringLiteral("The run skipped %1 names that look like data.").arg(lastRun_->skipped.size()),
      QMessageBox::Close, this);
  box.setObjectName(QStringLiteral("skippedNamesBox"));
  box.setDetailedText(text);
  box.setInformativeText(text);
  box.exec();
}

void MainWindow::openUrl(const QUrl& url, const QString& what) {
  if (!openUrl_(url)) {
    QMessageBox::information(this, windowTitle(),
                             QStringLiteral("No program could open ") + what +
                                 QStringLiteral(": ") +
                                 QDir::toNativeSeparators(url.toLocalFile()));
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() == 1 && urls.front().isLocalFile() &&
      QFileInfo(urls.front().toLocalFile()).isDir()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return;
  chooseFolder(urls.front().toLocalFile());
  event->acceptProposedAction();
}

}  // namespace fluency
