// SPDX-License-Identifier: MIT
#include "ui/corpus_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fluency {

namespace {

QString utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

enum Column { FileColumn, LineColumn, SeverityColumn, KindColumn, TextColumn };

/// A finding's row; sorts errors before warnings before notes, lines by number, and keeps the
/// check's order among equals.
class FindingItem final : public QTreeWidgetItem {
 public:
  FindingItem(const Finding& finding, int order) : finding_(finding), order_(order) {
    setText(FileColumn, utf8(finding.file));
    setText(LineColumn, finding.line == 0 ? QString() : QString::number(finding.line));
    const std::string_view severity = levelName(finding.level);
    setText(SeverityColumn, QString::fromLatin1(severity.data(), qsizetype(severity.size())));
    setText(KindColumn, utf8(finding.kind));
    setText(TextColumn, utf8(finding.text));
    setToolTip(TextColumn, text(TextColumn));
  }

  const Finding& finding() const { return finding_; }

  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& that = static_cast<const FindingItem&>(other);
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : SeverityColumn;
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
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSortingEnabled(true);
  list_->sortByColumn(SeverityColumn, Qt::AscendingOrder);
  list_->header()->setStretchLastSection(true);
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
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(760, 420);
}

void FindingsWindow::show(const CheckSummary& check, const QString& folder) {
  setWindowTitle(QStringLiteral("Check of ") + folder);
  checkedFolder_ = check.folder;
  closingLines_.clear();
  if (check.failure) {
    closingLines_ << utf8(*check.failure);
  } else {
    for (const std::string& line : checkClosingLines(check)) closingLines_ << utf8(line);
  }
  summary_->setText(closingLines_.join(QLatin1Char('\n')));
  list_->setSortingEnabled(false);
  list_->clear();
  int order = 0;
  for (const Finding& finding : check.findings) {
    auto* item = new FindingItem(finding, order++);
    if (finding.level == FindingLevel::error) {
      item->setIcon(SeverityColumn, style()->standardIcon(QStyle::SP_MessageBoxCritical));
    } else if (finding.level == FindingLevel::warning) {
      item->setIcon(SeverityColumn, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
    list_->addTopLevelItem(item);
  }
  list_->setSortingEnabled(true);
  list_->sortByColumn(SeverityColumn, Qt::AscendingOrder);
  for (int c = 0; c < TextColumn; ++c) list_->resizeColumnToContents(c);
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  QDialog::show();
  raise();
  activateWindow();
}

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
    if (selectedOnly) return findingsText(false);
    lines << closingLines_;
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void FindingsWindow::copyFindings() {
  QApplication::clipboard()->setText(findingsText(list_->selectedItems().size() > 1));
}

void FindingsWindow::saveFindings() {
  const QString path =
      chooseSaveFile_(QStringLiteral("Save the findings"), QStringLiteral("check.txt"));
  if (path.isEmpty()) return;
  QFile file(path);
  const QByteArray text = findingsText(false).toUtf8();
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
    QMessageBox::warning(
        this, QStringLiteral("Talvex Calculator"),
        QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
  }
}

void FindingsWindow::openFinding(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const QString path = utf8(findingPath(checkedFolder_, static_cast<FindingItem*>(item)->finding()));
  if (!openUrl_(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))) {
    QMessageBox::information(this, QStringLiteral("Talvex Calculator"),
                             QStringLiteral("No program is set to open ") + path + '.');
  }
}

AgreementDialog::AgreementDialog(FolderChooser chooseFolder, SaveChooser chooseSaveFile,
                                 QWidget* parent)
    : QDialog(parent),
      chooseFolder_(std::move(chooseFolder)),
      chooseSaveFile_(std::move(chooseSaveFile)) {
  setObjectName(QStringLiteral("agreementDialog"));
  setWindowTitle(QStringLiteral("Compare annotators"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("Two folders with files of the same names, annotated by two people. "
                     "Nothing is written into them."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  const auto addPathRow = [&](const char* name, const QString& label, const QString& accessible,
                              const std::function<void(QLineEdit*)>& browse) {
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(accessible);
    auto* button = new QPushButton(QStringLiteral("Browse…"), this);
    button->setObjectName(QLatin1String(name) + QStringLiteral("Browse"));
    button->setAccessibleName(QStringLiteral("Browse for ") + accessible.toLower());
    connect(button, &QPushButton::clicked, this, [field, browse] { browse(field); });
    row->addWidget(field);
    row->addWidget(button);
    form->addRow(label, row);
    if (auto* buddy = qobject_cast<QLabel*>(form->labelForField(row))) buddy->setBuddy(field);
    return field;
  };
  const auto browseFolder = [this](QLineEdit* field) {
    const QString chosen = chooseFolder_();
    if (!chosen.isEmpty()) field->setText(chosen);
  };
  folderA_ = addPathRow("folderA", QStringLiteral("Folder &A:"),
                        QStringLiteral("Folder A, the first annotator's files"), browseFolder);
  folderB_ = addPathRow("folderB", QStringLiteral("Folder &B:"),
                        QStringLiteral("Folder B, the second annotator's files"), browseFolder);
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
  const auto addSeconds = [&](const char* name, const QString& label, const QString& accessible,
                              SecondsRange range, double value) {
    auto* spin = new QDoubleSpinBox(this);
    spin->setObjectName(QLatin1String(name));
    spin->setAccessibleName(accessible);
    spin->setDecimals(4);
    spin->setRange(range.low, range.high);
    spin->setSingleStep(0.01);
    spin->setSuffix(QStringLiteral(" s"));
    spin->setValue(value);
    form->addRow(label, spin);
    if (auto* buddy = qobject_cast<QLabel*>(form->labelForField(spin))) buddy->setBuddy(spin);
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

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  auto* compare = buttons->addButton(QStringLiteral("&Compare"), QDialogButtonBox::AcceptRole);
  compare->setObjectName(QStringLiteral("compareButton"));
  compare->setAccessibleName(QStringLiteral("Compare the two folders"));
  compare->setDefault(true);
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

void AgreementDialog::chooseTable() {
  const QString chosen =
      chooseSaveFile_(QStringLiteral("Save the agreement table"),
                      table_->text().isEmpty() ? QStringLiteral("agreement.csv") : table_->text());
  if (chosen.isEmpty()) return;
  table_->setText(chosen);
  // The page goes beside the table unless another place was given.
  if (page_->text().isEmpty()) {
    const QFileInfo info(chosen);
    page_->setText(info.path() + QLatin1Char('/') + info.completeBaseName() +
                   QStringLiteral(".html"));
  }
}

QString AgreementDialog::missing() const {
  if (folderA_->text().isEmpty()) return QStringLiteral("Choose folder A.");
  if (folderB_->text().isEmpty()) return QStringLiteral("Choose folder B.");
  if (table_->text().isEmpty()) return QStringLiteral("Choose where the table goes.");
  return {};
}

AgreementOptions AgreementDialog::options() const {
  AgreementOptions options;
  options.folders = {utf8(folderA_->text()), utf8(folderB_->text())};
  options.table = utf8(table_->text());
  if (!page_->text().isEmpty()) options.reportPath = utf8(page_->text());
  options.settings.tolerance = tolerance_->value();
  options.settings.step = step_->value();
  return options;
}

}  // namespace fluency
