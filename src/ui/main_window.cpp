// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSysInfo>
#include <QTextCursor>
#include <QThread>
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

LogArea::LogArea(QWidget* parent) : QPlainTextEdit(parent) {}

void LogArea::appendLine(std::string_view text) { add(text, true); }

void LogArea::appendPlain(std::string_view text) { add(text, false); }

void LogArea::beginRun() {
  sinceRepaint_.invalidate();
  inRun_ = true;
}

void LogArea::endRun() {
  flushPending();
  inRun_ = false;
}

void LogArea::add(std::string_view text, bool scroll) {
  // A run analyses its files on several threads but writes to the log from the caller's
  // thread only, the window's event thread.
  Q_ASSERT(QThread::currentThread() == thread());
  QString piece = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (scroll) piece += QLatin1Char('\n');
  if (!inRun_) {
    insertAtCursor(piece);
    if (scroll) scrollToEnd();
    return;
  }
  // During a run nothing paints and no click can move the cursor between two repaints, so
  // the text waits and goes in at the next repaint in one insertion: thousands of single-line
  // insertions would cost the run more than its files do.
  pending_ += piece;
  if (scroll) pendingScrolled_ = pending_.size();
  keepShowing();
}

void LogArea::flushPending() {
  if (pending_.isEmpty()) return;
  // The part up to the last line end is followed by a scroll to the end, as each of its lines
  // was; what a plain append put after it is not.
  if (pendingScrolled_ > 0) {
    insertAtCursor(pending_.left(pendingScrolled_));
    scrollToEnd();
  }
  if (pendingScrolled_ < pending_.size()) insertAtCursor(pending_.mid(pendingScrolled_));
  pending_.clear();
  pendingScrolled_ = 0;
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

void LogArea::keepShowing() {
  // The run holds the event thread, so the area would only repaint when the run ends. Paint
  // now and then, but let no user input in: the window stays as blocked as before. The first
  // line of a run always shows at once; after that, thousands of lines cost a handful of
  // repaints per second rather than one each.
  if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintIntervalMs) return;
  flushPending();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sinceRepaint_.start();
}

MainWindow::MainWindow(Layout layout, QWidget* parent)
    : QWidget(parent),
      chooseFolder_([this] { return QFileDialog::getExistingDirectory(this); }),
      run_([](const std::string& datadir, MessageLog& log) { startproc(datadir, log); }) {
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
  dirName_ = v.initialFolder;
  folderField_->setText(dirName_);

  auto* browse = new QPushButton(QStringLiteral("Browse"), this);
  browse->setObjectName(QStringLiteral("browseButton"));
  placeAtHint(*browse, {510, 167});
  connect(browse, &QPushButton::clicked, this, &MainWindow::askdir);

  auto* start = new QPushButton(QStringLiteral("START PROCESSING"), this);
  start->setObjectName(QStringLiteral("startButton"));
  placeAtHint(*start, {220, 220});
  connect(start, &QPushButton::clicked, this, &MainWindow::startProcessing);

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

void MainWindow::askdir() {
  QString chosen = chooseFolder_();
  // A cancelled chooser answers with the empty text: the folder chosen before stays, in
  // dirName and in the field alike.
  if (chosen.isEmpty()) return;
  if (!chosen.endsWith(QLatin1Char('/')) && !chosen.endsWith(QLatin1Char('\\'))) {
    chosen += QLatin1Char('/');
  }
  dirName_ = chosen;
  folderField_->setText(dirName_);
}

void MainWindow::startProcessing() {
  // The run holds the event thread to its end; the busy cursor tells the user so.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
  // Paths and log texts are UTF-8 throughout the batch; only its file layer speaks the
  // platform's own form of them.
  const std::string datadir = dirName_.toUtf8().toStdString();
  log_->beginRun();
  const auto endRun = qScopeGuard([this] { log_->endRun(); });
  run_(datadir, *log_);
}

}  // namespace fluency
