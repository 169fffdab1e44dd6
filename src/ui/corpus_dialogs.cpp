// SPDX-License-Identifier: MIT
#include "ui/corpus_dialogs.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <charconv>
#include <utility>

namespace fluency {

namespace {

// Takes the length from the string, so text with an embedded zero byte is converted whole. Bytes
// that are not valid UTF-8 come out as replacement characters. The overload below goes the other
// way, and the argument's type picks between them.
QString utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The values are the tree's column indexes, so their order has to match the header labels set in
// FindingsWindow's constructor. TextColumn has to stay last: show sizes the columns before it to
// their contents and leaves the last one to stretch.
enum Column { FileColumn, LineColumn, SeverityColumn, KindColumn, TextColumn };

/// A finding's row; sorts errors before warnings before notes, lines by number, and keeps the
/// check's order among equals.
class FindingItem final : public QTreeWidgetItem {
 public:
  // The item keeps its own copy of the finding, so the rows stay usable after the CheckSummary
  // they were made from is gone. order is the finding's position in the check and serves as the
  // tie-break when sorting.
  FindingItem(const Finding& finding, int order) : finding_(finding), order_(order) {
    setText(FileColumn, utf8(finding.file));
    setText(LineColumn, finding.line == 0 ? QString() : QString::number(finding.line));
    const std::string_view severity = levelName(finding.level);
    setText(SeverityColumn, QString::fromLatin1(severity.data(), qsizetype(severity.size())));
    setText(KindColumn, utf8(finding.kind));
    setText(TextColumn, utf8(finding.text));
    // The tooltip repeats the whole sentence, which the column may cut short. It reads the text
    // back from the cell, so the text has to be set first.
    setToolTip(TextColumn, text(TextColumn));
  }

  const Finding& finding() const { return finding_; }

  // Compares by the column the tree is sorted on, or by severity while the item is in no tree. The
  // cast needs every item in the list to be a FindingItem.
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& that = static_cast<const FindingItem&>(other);
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : SeverityColumn;
    // Builds one tuple type for each case: a text, a number, then the check's order. Lines compare
    // as numbers, so 9 comes before 10, where the cell texts would give "10" before "9". Severity
    // uses the level's numeric value, not its name. The unused part is constant, so it never
    // decides, and order_ settles ties.
    const auto key = [column](const FindingItem& item) {
      const Finding& f = item.finding_;
      switch (column) {
        case LineColumn:
          return std::tuple(QString(), qulonglong(f.line), item.order_);
        case SeverityColumn:
          return std::tuple(QString(), qulonglong(f.level), item.order_);
        default:
          return std::tuple(item.text(column), qulonglong(0), item.order_);
      }
    };
    return key(*this) < key(that);
  }

 private:
  Finding finding_;
  int order_;
};

}  // namespace

// Builds the empty window once; show fills it and may be called again for a later check. The two
// callables are kept for saveFindings and openFinding, which call them without testing that they
// are set.
FindingsWindow::FindingsWindow(SaveChooser chooseSaveFile, UrlOpener openUrl, QWidget* parent)
    : QDialog(parent), chooseSaveFile_(std::move(chooseSaveFile)), openUrl_(std::move(openUrl)) {
  setObjectName(QStringLiteral("findingsWindow"));
  setWindowTitle(QStringLiteral("Check of the data folder"));
  auto* layout = new QVBoxLayout(this);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("findingsSummary"));
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  summary_->setAccessibleDescription(QStringLiteral("Summary of the check"));
  layout->addWidget(summary_);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("findingsList"));
  list_->setAccessibleName(QStringLiteral("Findings of the check"));
  list_->setAccessibleDescription(QStringLiteral(
      "One finding a row: file, line, severity, kind and sentence. Enter or a double click "
      "opens the file."));
  list_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line"),
                          QStringLiteral("Severity"), QStringLiteral("Kind"),
                          QStringLiteral("Finding")});
  list_->setRootIsDecorated(false);
  // Several rows can be selected so that copyFindings can take just those.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSortingEnabled(true);
  list_->sortByColumn(SeverityColumn, Qt::AscendingOrder);
  list_->header()->setStretchLastSection(true);
  // The signal also carries a column, which the lambda leaves out because any cell of the row
  // opens the same file.
  connect(list_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { openFinding(item); });
  layout->addWidget(list_);

  auto* buttons = new QDialogButtonBox(this);
  auto* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("copyFindings"));
  copy->setAccessibleName(QStringLiteral("Copy the findings"));
  auto* save = buttons->addButton(QStringLiteral("&Save as…"), QDialogButtonBox::ActionRole);
  save->setObjectName(QStringLiteral("saveFindings"));
  save->setAccessibleName(QStringLiteral("Save the findings as text"));
  auto* close = buttons->addButton(QDialogButtonBox::Close);
  close->setAccessibleName(QStringLiteral("Close the findings"));
  connect(copy, &QPushButton::clicked, this, &FindingsWindow::copyFindings);
  connect(save, &QPushButton::clicked, this, &FindingsWindow::saveFindings);
  // The Close button has the reject role, so it arrives here. reject only hides the dialog, and
  // the rows remain until the next show clears them.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(760, 420);
}

// Replaces the previous check's content and brings the window forward. checkedFolder_ and
// closingLines_ are kept because copying, saving and opening need them later, when check may no
// longer exist. folder is only for the title; paths are built from check.folder.
void FindingsWindow::show(const CheckSummary& check, const QString& folder) {
  setWindowTitle(QStringLiteral("Check of ") + folder);
  checkedFolder_ = check.folder;
  closingLines_.clear();
  // A failed check shows its failure text in place of the usual closing lines. The same lines go
  // into the summary label and to the end of the saved text.
  if (check.failure) {
    closingLines_ << utf8(*check.failure);
  } else {
    for (const std::string& line : checkClosingLines(check)) closingLines_ << utf8(line);
  }
  summary_->setText(closingLines_.join(QLatin1Char('\n')));
  // With sorting on, the tree would place each row as it is added, so sorting is off until all
  // rows are in.
  list_->setSortingEnabled(false);
  list_->clear();
  int order = 0;
  for (const Finding& finding : check.findings) {
    // order counts up from 0 in the sequence the check reported, which is what FindingItem falls
    // back on for equal keys. The tree takes ownership of the item at addTopLevelItem, and clear
    // deletes it on the next show.
    auto* item = new FindingItem(finding, order++);
    if (finding.level == FindingLevel::error) {
      item->setIcon(SeverityColumn, style()->standardIcon(QStyle::SP_MessageBoxCritical));
    } else if (finding.level == FindingLevel::warning) {
      item->setIcon(SeverityColumn, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
    list_->addTopLevelItem(item);
  }
  list_->setSortingEnabled(true);
  // Returns to severity order even when the user had sorted an earlier check by another column.
  list_->sortByColumn(SeverityColumn, Qt::AscendingOrder);
  for (int c = 0; c < TextColumn; ++c) list_->resizeColumnToContents(c);
  // Makes the first sorted row current, so the keyboard works in the list at once; this has to
  // follow the sorting to land on the top row.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  QDialog::show();
  // The window may already be open behind others, where showing it again would not bring it to the
  // front.
  raise();
  activateWindow();
}

// Gives one line per finding in the order the list now shows, ending in a newline. The whole list
// is followed by the closing lines; a selection is not. With two of five rows selected,
// selectedOnly gives just those two lines.
QString FindingsWindow::findingsText(bool selectedOnly) const {
  QStringList lines;
  bool any = false;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const auto* item = static_cast<const FindingItem*>(list_->topLevelItem(i));
    if (selectedOnly && !item->isSelected()) continue;
    lines << utf8(findingLine(checkedFolder_, item->finding()));
    any = true;
  }
  if (!selectedOnly || !any) {
    // Nothing was selected, so the whole text is given instead. The call passes false, so it
    // cannot recurse a second time.
    if (selectedOnly) return findingsText(false);
    lines << closingLines_;
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void FindingsWindow::copyFindings() {
  // One selected row does not count as a choice, since show already makes the first row current.
  // Copying therefore takes the whole text unless two or more rows are selected.
  QApplication::clipboard()->setText(findingsText(list_->selectedItems().size() > 1));
}

// Saves the whole list with its closing lines, whatever is selected. An empty path from the
// chooser means the user cancelled, and nothing is written.
void FindingsWindow::saveFindings() {
  const QString path =
      chooseSaveFile_(QStringLiteral("Save the findings"), QStringLiteral("check.txt"));
  if (path.isEmpty()) return;
  QFile file(path);
  const QByteArray text = findingsText(false).toUtf8();
  // The write is tried only if the file opened, and a short write counts as a failure too. Either
  // way errorString holds the reason for the message.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
    QMessageBox::warning(
        this, QStringLiteral("Talvex Calculator"),
        QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
  }
}

void FindingsWindow::openFinding(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const QString path = utf8(findingPath(checkedFolder_, static_cast<FindingItem*>(item)->finding()));
  // A file URL needs an absolute path, so a folder given relative to the working directory is
  // resolved first. The message below keeps the path as it was given.
  if (!openUrl_(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))) {
    QMessageBox::information(this, QStringLiteral("Talvex Calculator"),
                             QStringLiteral("No program is set to open ") + path + '.');
  }
}

// Builds the form, with defaults taken from the settings types. The caller reads the result
// through options once the dialog is accepted. chooseOpenFile may be empty, in which case Qt's own
// file dialog is used; the other two choosers are called untested.
AgreementDialog::AgreementDialog(FolderChooser chooseFolder, SaveChooser chooseSaveFile,
                                 QWidget* parent, OpenChooser chooseOpenFile)
    : QDialog(parent),
      chooseFolder_(std::move(chooseFolder)),
      chooseSaveFile_(std::move(chooseSaveFile)),
      chooseOpenFile_(std::move(chooseOpenFile)) {
  setObjectName(QStringLiteral("agreementDialog"));
  setWindowTitle(QStringLiteral("Compare annotators"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("Two folders or more with files of the same names, each annotated by "
                     "another person. Nothing is written into them."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  // Has to be set before the first path row, because the member addPathRow inserts into form_.
  form_ = new QFormLayout;
  layout->addLayout(form_);
  QFormLayout* form = form_;
  // This lambda hides the member of the same name, hence the explicit this-> in its body. It
  // spares the calls below the conversion of the name and the row position.
  const auto addPathRow = [this](const char* name, const QString& label, const QString& accessible,
                                 std::function<void(QLineEdit*)> browse) {
    return this->addPathRow(QLatin1String(name), label, accessible, std::move(browse));
  };
  // An empty result means the chooser was cancelled, and the field keeps what it had.
  const auto browseFolder = [this](QLineEdit* field) {
    const QString chosen = chooseFolder_();
    if (!chosen.isEmpty()) field->setText(chosen);
  };
  folderA_ = addPathRow("folderA", QStringLiteral("Folder &A:"),
                        QStringLiteral("Folder A, the first annotator's files"), browseFolder);
  folderB_ = addPathRow("folderB", QStringLiteral("Folder &B:"),
                        QStringLiteral("Folder B, the second annotator's files"), browseFolder);
  addFolder_ = new QPushButton(QStringLiteral("A&dd a folder"), this);
  addFolder_->setObjectName(QStringLiteral("addFolder"));
  addFolder_->setAccessibleName(QStringLiteral("Add a folder of another annotator's files"));
  // Focus moves to the new field so that the user can type the path straight away.
  connect(addFolder_, &QPushButton::clicked, this, [this] { addFolder()->setFocus(); });
  // The button is a form row of its own because addFolder looks up its position to know where the
  // next folder goes.
  form->addRow(QString(), addFolder_);
  // The row's field is ignored here: chooseTable works on table_ and may fill in page_ as well.
  table_ = addPathRow("agreementTable", QStringLiteral("&Table:"),
                      QStringLiteral("The agreement table to write"),
                      [this](QLineEdit*) { chooseTable(); });
  page_ =
      addPathRow("agreementPage", QStringLiteral("&Page:"),
                 QStringLiteral("The agreement page to write and open"), [this](QLineEdit* field) {
                   const QString chosen =
                       chooseSaveFile_(QStringLiteral("Save the agreement page"), field->text());
                   if (!chosen.isEmpty()) field->setText(chosen);
                 });

  const AgreementSettings defaults;
  // A control of its own row: named, with its accessible name, and its label its buddy.
  const auto addControl = [&](QWidget* control, const char* name, const QString& label,
                              const QString& accessible) {
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessible);
    form->addRow(label, control);
    // The buddy is what makes the label's & shortcut move the focus to the control.
    if (auto* buddy = qobject_cast<QLabel*>(form->labelForField(control))) {
      buddy->setBuddy(control);
    }
  };
  const auto addSeconds = [&](const char* name, const QString& label, const QString& accessible,
                              SecondsRange range, double value) {
    auto* spin = new QDoubleSpinBox(this);
    // Decimals come first because the spin box rounds its range and value to the decimals it has
    // at that moment. With Qt's default of two, a value of 0.0125 would be cut to 0.01.
    spin->setDecimals(4);
    spin->setRange(range.low, range.high);
    spin->setSingleStep(0.01);
    spin->setSuffix(QStringLiteral(" s"));
    spin->setValue(value);
    addControl(spin, name, label, accessible);
    return spin;
  };
  tolerance_ = addSeconds("tolerance", QStringLiteral("T&olerance:"),
                          QStringLiteral("Tolerance in seconds within which points and "
                                         "boundaries match"),
                          kToleranceRange, defaults.tolerance);
  step_ = addSeconds("step", QStringLiteral("&Step:"),
                     QStringLiteral("Step in seconds between the samples that compare PAUS and "
                                    "DYSF"),
                     kStepRange, defaults.step);

  pairingTable_ = addPathRow("pairingTable", QStringLiteral("Pairing tab&le:"),
                             QStringLiteral("The pairing table, a CSV file with a column of "
                                            "file names per folder (optional)"),
                             [this](QLineEdit* field) {
                               const QString title = QStringLiteral("Choose the pairing table");
                               const QString chosen =
                                   chooseOpenFile_ ? chooseOpenFile_(title, field->text())
                                                   : QFileDialog::getOpenFileName(
                                                         this, title, field->text(),
                                                         QStringLiteral("CSV files (*.csv)"));
                               if (!chosen.isEmpty()) field->setText(chosen);
                             });
  const auto addText = [&](const char* name, const QString& label, const QString& accessible,
                           const QString& placeholder) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(placeholder);
    addControl(field, name, label, accessible);
    return field;
  };
  suffix_ = addText("suffix", QStringLiteral("Suffi&x:"),
                    QStringLiteral("Suffix before .TextGrid that pairs NAMESUFFIX with NAME "
                                   "(optional)"),
                    QStringLiteral("for instance _B"));
  summary_ = addText("summary", QStringLiteral("Su&mmary measures:"),
                     QStringLiteral("Measures of the summary table for a paper, numbers or "
                                    "titles separated by commas (optional)"),
                     QStringLiteral("for instance 2, speech rate"));
  icc_ = new QComboBox(this);
  // The title is what the user sees, and the short name is stored as item data, which options
  // reads back. Each name here has to be one that iccFormNamed knows, since its result is
  // dereferenced unchecked. The first entry is the one preselected.
  for (const char* formName : {"A,1", "C,1", "A,k", "C,k"}) {
    const QString text = QLatin1String(formName);
    const auto iccForm = iccFormNamed(formName);
    icc_->addItem(utf8(std::string(iccFormTitle(*iccForm))), text);
  }
  addControl(icc_, "icc", QStringLiteral("&ICC form:"), QStringLiteral("The summary's ICC form"));
  const BootstrapSettings bootstrap;
  rounds_ = new QSpinBox(this);
  // The range goes before the value: a spin box starts with a maximum of 99 and would clamp a
  // larger default to it.
  rounds_->setRange(0, 1000000);
  rounds_->setValue(static_cast<int>(bootstrap.rounds));
  addControl(rounds_, "bootstrapRounds", QStringLiteral("Bootst&rap rounds:"),
             QStringLiteral("Rounds of the bootstrap over files; 0 for no bootstrap"));
  // The seed is a text field because QSpinBox holds an int, which is narrower than the 64-bit
  // number seedValue reads.
  seed_ = addText("bootstrapSeed", QStringLiteral("S&eed:"),
                  QStringLiteral("The bootstrap's seed, a whole number"), QString());
  seed_->setText(QString::number(bootstrap.seed));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)
      ->setAccessibleName(QStringLiteral("Cancel the comparison"));
  auto* compare = buttons->addButton(QStringLiteral("&Compare"), QDialogButtonBox::AcceptRole);
  compare->setObjectName(QStringLiteral("compareButton"));
  compare->setAccessibleName(QStringLiteral("Compare the folders"));
  compare->setDefault(true);
  // The dialog closes as accepted only when missing has nothing to report. Otherwise it shows the
  // first problem and stays open with the entries intact.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    const QString why = missing();
    if (!why.isEmpty()) {
      QMessageBox::warning(this, windowTitle(), why);
      return;
    }
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(560, sizeHint().height());
}

// Adds a row of a text field and its browse button at form row at, and returns the field, which
// the dialog owns. The button's object name comes from the field's, so "folderA" gives
// "folderABrowse". browse receives the field on each click and decides itself whether to change
// it.
QLineEdit* AgreementDialog::addPathRow(const QString& name, const QString& label,
                                       const QString& accessible,
                                       std::function<void(QLineEdit*)> browse, int at) {
  auto* row = new QHBoxLayout;
  auto* field = new QLineEdit(this);
  field->setObjectName(name);
  field->setAccessibleName(accessible);
  auto* button = new QPushButton(QStringLiteral("Browse…"), this);
  button->setObjectName(name + QStringLiteral("Browse"));
  button->setAccessibleName(QStringLiteral("Browse for ") + accessible.toLower());
  connect(button, &QPushButton::clicked, this,
          [field, browse = std::move(browse)] { browse(field); });
  row->addWidget(field);
  row->addWidget(button);
  form_->insertRow(at, label, row);
  // The row's field is a layout, for which the form sets no buddy itself, so the label is tied to
  // the text field by hand.
  if (auto* buddy = qobject_cast<QLabel*>(form_->labelForField(row))) buddy->setBuddy(field);
  return field;
}

// Adds a row for one more annotator and returns its field. Places count from 0 with folders A and
// B at 0 and 1, so the first added folder has place 2. The place is taken before the field joins
// moreFolders_, or the letter would be one too far.
QLineEdit* AgreementDialog::addFolder() {
  const std::size_t place = 2 + moreFolders_.size();
  const QString letter = utf8(folderLetter(place));
  int row = 0;
  QFormLayout::ItemRole role{};
  // Inserting at the button's own row pushes the button down, so added folders stay in letter
  // order between folder B and the button.
  form_->getWidgetPosition(addFolder_, &row, &role);
  QLineEdit* field = addPathRow(
      QStringLiteral("folder") + letter, QStringLiteral("Folder ") + letter + QLatin1Char(':'),
      QStringLiteral("Folder ") + letter + QStringLiteral(", another annotator's files"),
      [this](QLineEdit* chosenField) {
        const QString chosen = chooseFolder_();
        if (!chosen.isEmpty()) chosenField->setText(chosen);
      },
      row);
  moreFolders_.push_back(field);
  // Annotators A to Z.
  addFolder_->setEnabled(place + 1 < 26);
  return field;
}

void AgreementDialog::chooseTable() {
  const QString chosen =
      chooseSaveFile_(QStringLiteral("Save the agreement table"),
                      table_->text().isEmpty() ? QStringLiteral("agreement.csv") : table_->text());
  if (chosen.isEmpty()) return;
  table_->setText(chosen);
  // The page goes beside the table unless another place was given.
  if (page_->text().isEmpty()) {
    const QFileInfo info(chosen);
    // Only the last extension is replaced: out/run.v2.csv gives out/run.v2.html. Once the page
    // field is filled, choosing another table leaves it alone.
    page_->setText(info.path() + QLatin1Char('/') + info.completeBaseName() +
                   QStringLiteral(".html"));
  }
}

// Returns the first problem that keeps the comparison from starting, or an empty string when there
// is none. The page and the added folders are not required: options leaves them out when they are
// empty.
QString AgreementDialog::missing() const {
  if (folderA_->text().isEmpty()) return QStringLiteral("Choose folder A.");
  if (folderB_->text().isEmpty()) return QStringLiteral("Choose folder B.");
  if (table_->text().isEmpty()) return QStringLiteral("Choose where the table goes.");
  if (!pairingTable_->text().isEmpty() && !suffix_->text().isEmpty()) {
    return QStringLiteral("Give a pairing table or a suffix, not both.");
  }
  // The suffix is part of a file name, so neither kind of path separator is accepted, on any
  // platform.
  if (suffix_->text().contains(QLatin1Char('/')) || suffix_->text().contains(QLatin1Char('\\'))) {
    return QStringLiteral("The suffix cannot hold / or \\.");
  }
  // A field with only spaces counts as left empty, and options applies the same test, so both
  // agree on whether a summary was asked for.
  if (!summary_->text().trimmed().isEmpty()) {
    const MeasureList named = measuresNamed(utf8(summary_->text()));
    // One unknown name is enough to refuse the whole list, even when other names in it were
    // recognised; so is a text that yields no measure.
    if (!named.unknown.empty() || named.measures.empty()) {
      return QStringLiteral("The summary names no measure: ") + utf8(named.unknown) +
             QLatin1Char('.');
    }
  }
  if (!seedValue()) return QStringLiteral("The seed must be a whole number.");
  return {};
}

std::optional<std::uint64_t> AgreementDialog::seedValue() const {
  const std::string text = utf8(seed_->text());
  std::uint64_t seed = 0;
  const char* end = text.data() + text.size();
  // The number has to reach the end of the text: "12a" stops at the a, and " 7" or "-1" stop at
  // their first character, so all three are refused. Empty text needs its own test, because there
  // the parse also ends at the end.
  if (text.empty() || std::from_chars(text.data(), end, seed).ptr != end) return std::nullopt;
  return seed;
}

// Turns the fields into options without checking them, so it relies on missing having passed.
// Optional paths that are empty keep the default that AgreementOptions gives them.
AgreementOptions AgreementDialog::options() const {
  AgreementOptions options;
  options.folders = {utf8(folderA_->text()), utf8(folderB_->text())};
  for (const QLineEdit* folder : moreFolders_) {
    // Added folders left empty are skipped and the rest move up: with C empty and D filled, the
    // list has three folders and D's is the third.
    if (!folder->text().isEmpty()) options.folders.push_back(utf8(folder->text()));
  }
  options.table = utf8(table_->text());
  if (!page_->text().isEmpty()) options.reportPath = utf8(page_->text());
  options.settings.tolerance = tolerance_->value();
  options.settings.step = step_->value();
  if (!pairingTable_->text().isEmpty()) options.pairingTable = utf8(pairingTable_->text());
  options.suffix = utf8(suffix_->text());
  if (!summary_->text().trimmed().isEmpty()) {
    options.summaryMeasures = measuresNamed(utf8(summary_->text())).measures;
  }
  // The fallback covers item data that names no known form; the entries added in the constructor
  // all do.
  options.summaryIcc =
      iccFormNamed(utf8(icc_->currentData().toString())).value_or(IccForm::AbsoluteSingle);
  // The cast to an unsigned type cannot wrap, since the spin box's range starts at 0.
  options.bootstrap.rounds = static_cast<std::size_t>(rounds_->value());
  // The 0 is used only when the seed text does not parse, which missing reports before the dialog
  // can be accepted.
  options.bootstrap.seed = seedValue().value_or(0);
  return options;
}

}  // namespace fluency
