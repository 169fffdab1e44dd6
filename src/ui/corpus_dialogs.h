// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "operations/operations.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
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

/// Compare annotators: folder A, folder B and any further folders, the output table and its
/// page, tolerance and step, the pairing (a table or a suffix), the summary for a paper, and
/// the bootstrap's rounds and seed: what talvex-cli --agreement takes.
class AgreementDialog final : public QDialog {
  Q_OBJECT

 public:
  using FolderChooser = std::function<QString()>;
  using SaveChooser = std::function<QString(const QString& title, const QString& suggested)>;

  /// Chooses an existing file (the pairing table); none asks with the system's file dialog.
  using OpenChooser = std::function<QString(const QString& title, const QString& current)>;

  AgreementDialog(FolderChooser chooseFolder, SaveChooser chooseSaveFile,
                  QWidget* parent = nullptr, OpenChooser chooseOpenFile = {});

  /// What the comparison is asked to do.
  AgreementOptions options() const;

  /// Tells why the fields do not yet make a comparison; empty when they do.
  QString missing() const;

  /// Adds a row for one more folder (C, D, ...), up to 26 folders in all; returns its field.
  QLineEdit* addFolder();

 private:
  void chooseTable();
  std::optional<std::uint64_t> seedValue() const;
  QLineEdit* addPathRow(const QString& name, const QString& label, const QString& accessible,
                        std::function<void(QLineEdit*)> browse, int at = -1);

  FolderChooser chooseFolder_;
  SaveChooser chooseSaveFile_;
  OpenChooser chooseOpenFile_;
  QFormLayout* form_ = nullptr;
  QPushButton* addFolder_ = nullptr;
  QLineEdit* folderA_ = nullptr;
  QLineEdit* folderB_ = nullptr;
  std::vector<QLineEdit*> moreFolders_;  ///< C, D, ...; an empty one is no folder
  QLineEdit* table_ = nullptr;
  QLineEdit* page_ = nullptr;
  QDoubleSpinBox* tolerance_ = nullptr;
  QDoubleSpinBox* step_ = nullptr;
  QLineEdit* pairingTable_ = nullptr;
  QLineEdit* suffix_ = nullptr;
  QLineEdit* summary_ = nullptr;
  QComboBox* icc_ = nullptr;
  QSpinBox* rounds_ = nullptr;
  QLineEdit* seed_ = nullptr;
};

}  // namespace fluency
