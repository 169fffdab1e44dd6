// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "operations/operations.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace fluency {

/// What a check found, one finding a row: file, line, error or warning, kind and sentence,
/// errors first; the summary line above. The list sorts by any column, copies and saves.
class FindingsWindow final : public QDialog {
  Q_OBJECT

 public:
  using SaveChooser = std::function<QString(const QString& title, const QString& suggested)>;
  using UrlOpener = std::function<bool(const QUrl& url)>;

  FindingsWindow(SaveChooser chooseSaveFile, UrlOpener openUrl, QWidget* parent = nullptr);

  /// Shows the check of folder.
  void show(const CheckSummary& check, const QString& folder);

  /// The findings as lines, as talvex-cli --check writes them: the selected ones, or all when
  /// none is selected, in the list's order; with all, the closing lines too.
  QString findingsText(bool selectedOnly) const;

  QTreeWidget* list() const { return list_; }

 public slots:
  void copyFindings();
  void saveFindings();

 private:
  void openFinding(QTreeWidgetItem* item);

  SaveChooser chooseSaveFile_;
  UrlOpener openUrl_;
  QLabel* summary_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QStringList closingLines_;
  std::string checkedFolder_;  ///< the folder as the check was given it
};

/// Compare annotators: folder A, folder B, the output table and its page, tolerance and step.
class AgreementDialog final : public QDialog {
  Q_OBJECT

 public:
  using FolderChooser = std::function<QString()>;
  using SaveChooser = std::function<QString(const QString& title, const QString& suggested)>;

  AgreementDialog(FolderChooser chooseFolder, SaveChooser chooseSaveFile,
                  QWidget* parent = nullptr);

  /// What the comparison is asked to do.
  AgreementOptions options() const;

  /// Tells why the fields do not yet make a comparison; empty when they do.
  QString missing() const;

 private:
  void chooseTable();

  FolderChooser chooseFolder_;
  SaveChooser chooseSaveFile_;
  QLineEdit* folderA_ = nullptr;
  QLineEdit* folderB_ = nullptr;
  QLineEdit* table_ = nullptr;
  QLineEdit* page_ = nullptr;
  QDoubleSpinBox* tolerance_ = nullptr;
  QDoubleSpinBox* step_ = nullptr;
};

}  // namespace fluency
