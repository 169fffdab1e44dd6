// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "common/diagnostic.h"
#include "common/message_log.h"

namespace fluency {

/// How a run ended; the window ignores it, the command-line program maps it to its exit status.
enum class RunOutcome {
  AllAnalysed,     ///< every data file has its row; the log ends with "All done."
  FileFailed,      ///< a data file could not be analysed; the log ends with "All done."
  NoDataFile,      ///< the folder holds no data file; the table holds the heading alone
  FolderUnusable,  ///< no folder chosen, the folder cannot be listed, or the table cannot be
                   ///< written; one diagnostic (also given to the observer), no "All done."
};

/// What the log, the check and the report say of a folder that holds no data file.
inline constexpr std::string_view kNoDataFileText =
    "No data file found. They must end with .TextGrid";

/// What the analysis of one data file saw and gave.
struct FileAnalysis {
  std::string name;
  TierItems items;
  TierContents tiers;
  MeasureDetails details;
  Measures measures;
};

/// Follows a run file by file, for a report beside the table; the run does not depend on it.
/// Its calls but prepare come on the run's thread, in listing order, each after the file's
/// lines are in the log and before its row is in the table.
class RunObserver {
 public:
  /// What an observer makes of one analysed file on its own, ahead of the file's turn.
  class Note {
   public:
    virtual ~Note() = default;
  };

  virtual ~RunObserver() = default;
  /// The data file names of the folder in the order the run takes them, before the first is
  /// analysed; a file after the one that fails is never reached.
  virtual void listed(const std::vector<std::string>& names) { (void)names; }
  /// Called for each analysed file on whichever thread analysed it, possibly on several threads
  /// at once, before listed, and for files whose turn never comes (after a failed file, or when
  /// the run stops at its table): it must only read what the observer held before the run.
  /// What it returns comes back with the file's analysed call. By default nothing.
  virtual std::unique_ptr<Note> prepare(const FileAnalysis& analysis) const;
  /// False when note, what prepare made of a file, is all that the observer needs of it: the
  /// run then lets the file's analysis go on the thread that made it, and analysed gets a
  /// FileAnalysis that holds the file's name alone. Called on that thread, right after prepare.
  virtual bool needsAnalysisInTurn(const Note* note) const {
    (void)note;
    return true;
  }
  /// False for an observer that only counts the files: the run then keeps no analysis for it,
  /// calls no prepare, and hands analysed a FileAnalysis that holds the file's name alone.
  virtual bool keepsAnalyses() const { return true; }
  /// A data file whose row has just been made, with what prepare made of it.
  virtual void analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) = 0;
  /// A data file that could not be analysed, and why (the log's line for it says the same).
  virtual void failed(std::string_view name, const Diagnostic& why) = 0;
  /// The run could not use its folder or its table, and why; no data file follows.
  virtual void stopped(const Diagnostic& why) = 0;
};

/// What the per-file step gives for a data file it analysed.
struct AnalysedFile {
  std::string row;                       ///< the row text without a line end
  std::optional<FileAnalysis> analysis;  ///< what the analysis saw, when asked for
};

/// A data file's outcome: its row, or why it could not be analysed.
using FileResult = Result<AnalysedFile>;

/// The line end of the tables this program writes: Windows programs expect CR LF.
#ifdef _WIN32
inline constexpr std::string_view kTableLineEnd = "\r\n";
#else
inline constexpr std::string_view kTableLineEnd = "\n";
#endif

/// The diagnostic of a data file whose analysis ended in a standard-library exception.
Diagnostic notAnalysed(std::string_view name, const std::exception& e);

/// The name of the results table in the data folder.
inline constexpr std::string_view kTableName = "measures.csv";

/// True for the names a run analyses: those that end in ".TextGrid" and do not begin with ".".
bool isDataFileName(std::string_view name);

/// The data file names of the folder, in the order of the platform's listing, or why the
/// folder cannot be listed.
Result<std::vector<std::string>> listDataFiles(const std::string& folder);

/// A request to stop a run: made from any thread, seen by the run after each file it commits.
class StopRequest {
 public:
  void request() { requested_.store(true); }
  /// Takes the request back, for the next run.
  void clear() { requested_.store(false); }
  bool requested() const { return requested_.load(); }

 private:
  std::atomic<bool> requested_{false};
};

/// Fails with the diagnostic a run over the folder would stop with at its table, without
/// writing anything: the table may not be replaced (a link, a folder, a pipe or a device of
/// that name, a file that cannot be read or that this program did not write), or it cannot be
/// created or written there.
Result<void> judgeTable(const std::string& folder);

/// The heading line of "measures.csv", without a line end.
std::string measuresHeading();

/// The name without its last extension (a leading dot starts none): "a.b" of "a.b.TextGrid".
std::string_view fileStem(std::string_view fileName);

/// The identifier cell for a file name: the stem (the name without its last extension)
/// wrapped as "=""stem""" so that spreadsheets keep it as text.
std::string identifierCell(std::string_view fileName);

/// How a row names its file: as the spreadsheet formula of identifierCell (the default), or as
/// the plain stem, which R and pandas merge on directly.
enum class IdentifierForm { formula, plain };

/// The identifier cell as the plain stem: a line end becomes a blank, and a stem that holds a
/// comma or a double quote is quoted as CSV quotes a field.
std::string plainIdentifierCell(std::string_view fileName);

/// The per-file step: the row text for the data file at path (named name in the table and the
/// diagnostics), or its diagnostic; with keepAnalysis, also what the analysis saw.
/// Writes nothing to the log (the run writes the diagnostic) and touches nothing shared, so
/// files may be analysed at once.
FileResult analyseDataFile(const std::string& path, std::string_view name,
                           bool keepAnalysis = false,
                           IdentifierForm form = IdentifierForm::formula);

/// Runs the whole batch over the folder: writes "measures.csv" there, one row per data file,
/// and reports in the log. The folder is the text the user gave, and the diagnostics about it
/// name it so; the table and the data files are its entries (see entryPath).
///
/// The files are analysed on `workers` threads at once (0: as many as the machine has hardware
/// threads; never more than the files), the caller's among them. Everything else happens on the
/// caller's thread in listing order, as if each file were analysed in its turn: the log, the
/// table, the observer and the outcome are the same whatever the number of workers. The log and
/// the observer are never touched from another thread.
///
/// A stop requested through `stop` (from any thread) ends the run after the file it is committing
/// then, before the next file's progress line: the table holds the rows so far and is closed,
/// the files analysed ahead are dropped, and the log gets no "All done."; the outcome is the one
/// so far. A stop that comes after the last file changes nothing.
///
/// `form` says how the rows name their files.
RunOutcome runFolder(const std::string& folder, MessageLog& log, RunObserver* observer = nullptr,
                     unsigned workers = 0, const StopRequest* stop = nullptr,
                     IdentifierForm form = IdentifierForm::formula);

}  // namespace fluency
