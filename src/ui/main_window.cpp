// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSysInfo>
#include <QTextCursor>
#include <QThread>
#include <mutex>
#include <optional>
#include <utility>

#include "batch/batch_run.h"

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
      run_([](const std::string& folder, MessageLog& log, const StopRequest& stop) {
        runFolder(folder, log, nullptr, 0, &stop);
      }),
      runLog_(std::make_unique<RunLog>([this] {
        QMetaObject::invokeMethod(this, &MainWindow::takeRunText, Qt::QueuedConnection);
      })) {
  const LayoutValues v = valuesFor(layout);
  resize(kWindowWidth, kWindowHeight);
  setWindowTitle(QStringLiteral("Talvex Calculator"));

  addLabel(*this, "heading", QStringLiteral("Talvex Calculator (Version " TALVEX_VERSION ")"),
           {140, 10}, v.headingFont);
  addLabel(*this, "subtitle", v.subtitle, v.subtitleAt, v.subtitleFont);
  addLabel(*this, "credit", v.credit, {110, 70}, v.creditFont);

  auto* instruction = new QLabel(v.instruction, this);
  instruction->setObjectName(QStringLiteral("instruction"));
  if (v.instructionFont) instruction->setFont(*v.instructionFont);
  instruction->setWordWrap(true);
  placeInstruction(*instruction, v.instructionAt, kFieldLabelAt.y());

  addLabel(*this, "fieldLabel", QStringLiteral("Data folder:"), kFieldLabelAt);

  folderField_ = new QLineEdit(this);
  folderField_->setObjectName(QStringLiteral("folderField"));
  folderField_->setGeometry(20, 170, lineEditWidth(*folderField_, v.fieldChars),
                            folderField_->sizeHint().height());
  folder_ = v.initialFolder;
  folderField_->setText(folder_);

  auto* browse = new QPushButton(QStringLiteral("Browse"), this);
  browse->setObjectName(QStringLiteral("browseButton"));
  placeAtHint(*browse, {510, 167});
  connect(browse, &QPushButton::clicked, this, &MainWindow::browseForFolder);

  auto* start = new QPushButton(QStringLiteral("START PROCESSING"), this);
  start->setObjectName(QStringLiteral("startButton"));
  placeAtHint(*start, {220, 220});
  connect(start, &QPushButton::clicked, this, &MainWindow::startProcessing);
  startButton_ = start;
  logTimer_.setSingleShot(true);
  connect(&logTimer_, &QTimer::timeout, this, &MainWindow::insertRunText);

  log_ = new LogArea(this);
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
}

void MainWindow::setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

void MainWindow::setRunner(Runner runner) { run_ = std::move(runner); }

void MainWindow::browseForFolder() {
  QString chosen = chooseFolder_();
  // A cancelled chooser answers with the empty text: the folder chosen before stays, in the
  // window and in the field alike.
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith(QLatin1Char('/')) && !chosen.endsWith(QLatin1Char('\\'))) {
    chosen += QLatin1Char('/');
  }
  folder_ = chosen;
  folderField_->setText(folder_);
}

void MainWindow::startProcessing() {
  // The button is disabled during a run; a call meanwhile changes nothing.
  if (isRunning()) return;
  // Paths and log texts are UTF-8 throughout the batch; only its file layer speaks the
  // platform's own form of them.
  const std::string folder = folder_.toUtf8().toStdString();
  stop_.clear();
  sinceLogInsert_.invalidate();
  // Disabling the focused button hands the focus on to the next element, the log. It comes back
  // when the run ends unless the user moved it meanwhile, so that the keyboard finds the window
  // as it left it (Tab from the button still leads into the log).
  const bool buttonHadFocus = focusWidget() == startButton_;
  startButton_->setEnabled(false);
  focusTakenFromStart_ =
      buttonHadFocus ? std::optional<QPointer<QWidget>>(focusWidget()) : std::nullopt;
  // The window stays usable during the run: the cursor says that work goes on behind it.
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  worker_ = QThread::create(
      [run = run_, folder, &log = *runLog_, &stop = stop_] { run(folder, log, stop); });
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
  startButton_->setEnabled(true);
  if (focusTakenFromStart_ && focusWidget() == *focusTakenFromStart_) startButton_->setFocus();
  focusTakenFromStart_.reset();
  emit runFinished();
}

void MainWindow::stopRun() {
  if (!isRunning()) return;
  // The run ends after the file in hand and closes the table; waiting for it here means the
  // rows so far are in the table when the window is gone, and nothing of the run outlives it.
  stop_.request();
  endRun();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  stopRun();
  QWidget::closeEvent(event);
}

MainWindow::~MainWindow() { stopRun(); }

}  // namespace fluency
