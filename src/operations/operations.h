// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agreement/agreement_run.h"
#include "agreement/bootstrap.h"
#include "agreement/rater_tables.h"
#include "batch/batch_run.h"
#include "batch/events_table.h"
#include "batch/folder_check.h"
#include "common/diagnostic.h"
#include "common/message_log.h"

// What both front ends do with a data folder: a run (with its report), a check, and the
// agreement between annotators. talvex-cli and the window call these and only show what
// they give; the texts and the files written are the same from either.
namespace fluency {

/// Follows a long operation: how many of its data files (or pairs) are done, out of how many.
/// Called on the operation's thread, in order; total is known from the first call on.
using ProgressObserver = std::function<void(std::size_t done, std::size_t total)>;

/// The cells of a CSV line (double quotes around a cell, doubled inside it).
std::vector<std::string> csvCells(std::string_view line);

// ---- The run

struct RunOptions {
  std::string folder;                     ///< as the user gave it
  std::optional<std::string> reportPath;  ///< also write the report page there
  unsigned jobs = 0;                      ///< files analysed at once; 0: one per hardware thread
  std::optional<std::string> eventsPath;  ///< also write the events table there
  IdentifierForm identifiers = IdentifierForm::formula;  ///< the table's first cell
};

/// What a run did, for a front end to show after its log.
struct RunSummary {
  /// The report or the events table was refused (the run did not start) or could not be
  /// written: the sentence "refusing to write the report over PATH: why", "cannot write the
  /// report PATH: why", and the like.
  std::optional<std::string> failure;
  bool started = false;  ///< false when the report was refused
  RunOutcome outcome = RunOutcome::AllAnalysed;
  std::string tablePath;  ///< where "measures.csv" went
  /// The names a run skips that look like data; none when the folder could not be used.
  std::vector<SkippedName> skipped;
  /// Known only when the run was followed (a progress observer or a report was given).
  std::size_t dataFiles = 0;              ///< the data files the folder lists
  std::size_t rows = 0;                   ///< rows written to the table
  std::optional<std::string> failedFile;  ///< the data file the run stopped at
  bool stoppedOnRequest = false;          ///< a stop request ended it early
};

/// Fails with why the report page must not be written at path for a run over folder.
Result<void> mayWriteReport(const std::string& path, const std::string& folder);

/// Runs the batch over the folder, writing its log to log, and the report page when asked.
/// logDone is called once the log holds all of the run's lines, before the report is
/// written (talvex-cli ends the log's last line there).
RunSummary runOperation(const RunOptions& options, MessageLog& log,
                        const ProgressObserver& progress = {}, const StopRequest* stop = nullptr,
                        const std::function<void()>& logDone = {});

/// How many data files a run did not analyse: those after the one it stopped at, and that one.
std::size_t notAnalysedCount(const RunSummary& summary);

// ---- The check

/// "error", "warning" or "note".
std::string_view levelName(FindingLevel level);

/// The finding as one line, without a line end: "FILE:LINE: error: text" (without ":LINE"
/// when there is no line; a warning ends with its kind in brackets). FILE is the entry's path
/// in folder, its name shown escaped as the log shows names.
std::string findingLine(const std::string& folder, const Finding& finding);

/// The path of the file a finding is about, for opening it.
std::string findingPath(const std::string& folder, const Finding& finding);

struct CheckSummary {
  std::optional<std::string> failure;  ///< the folder cannot be used, and why
  std::string folder;                  ///< as the user gave it
  /// Why a run would stop at the folder's table, judged as a run judges it; shown first.
  std::optional<Finding> table;
  std::size_t files = 0;
  std::size_t failed = 0;  ///< data files that would stop a run
  std::size_t slips = 0;
  std::size_t filesWithSlips = 0;
  std::size_t skipped = 0;  ///< names a run skips that look like data
  bool stoppedOnRequest = false;  ///< a stop request ended it before the last data file
  /// The data file at which a run would stop first; empty when it would analyse every file.
  std::string firstStop;
  /// The table's finding, if any, then errors, warnings and notes in the order for reading.
  std::vector<Finding> findings;
};

/// Checks every data file of the folder as a run would read it, and its table as a run judges
/// it; writes nothing. progress follows the data files checked. A stop request ends the check
/// after the file in hand.
CheckSummary checkOperation(const std::string& folder, unsigned jobs,
                            const ProgressObserver& progress = {},
                            const StopRequest* stop = nullptr);

/// The lines that close a check: the no-data-file line when there was none, and the summary
/// "Checked N data files: ...". Each without a line end.
std::vector<std::string> checkClosingLines(const CheckSummary& summary);

/// True when every data file would be analysed and the table would be written (likely slips
/// alone are warnings).
bool checkPassed(const CheckSummary& summary);

/// talvex-cli's exit status for a check: 0 when it passed, 2 when the folder or its table
/// cannot be used, otherwise 1.
int checkExitStatus(const CheckSummary& summary);

// ---- The agreement between annotators

/// The seconds a setting takes: from low to high.
struct SecondsRange {
  double low;
  double high;
};
inline constexpr SecondsRange kToleranceRange{0.0, 10.0};
inline constexpr SecondsRange kStepRange{0.001, 10.0};

struct AgreementOptions {
  std::string table;  ///< the measure agreement table; the other tables go beside it
  std::optional<std::string> reportPath;
  std::vector<std::string> folders;  ///< two or more: annotators A, B, C, ... in this order
  AgreementSettings settings;
  unsigned jobs = 0;
  /// A CSV file with a column of file names per folder that pairs the files; none pairs them
  /// by name.
  std::optional<std::string> pairingTable;
  std::string suffix;  ///< text before ".TextGrid" a name may carry in any folder; "" for none
  /// The measures of the summary tables for a paper (places in the measure table); none writes
  /// no summary.
  std::optional<std::vector<std::size_t>> summaryMeasures;
  IccForm summaryIcc = IccForm::AbsoluteSingle;
  BootstrapSettings bootstrap;  ///< 0 rounds writes no bootstrap table
};

struct AgreementSummary {
  /// A table or the page was refused or could not be written, or a folder or the pairing
  /// table cannot be used: one sentence ("refusing to write the agreement table over PATH:
  /// why", ...).
  std::optional<std::string> failure;
  std::string tierTable;             ///< the tier table's path
  std::vector<std::string> written;  ///< every table written, in order
  std::optional<AnnotatorAgreement> agreement;
  std::string text;  ///< the summary, its lines each ending in a line end
};

/// The tier table's path for the measure table's: "-tiers" before its extension (a leading
/// dot of the name starts none).
std::string tierTablePath(const std::string& table);

/// The rows of a pairing table, a file name per folder (a first line that is not all
/// .TextGrid names is a heading), or why it cannot be used.
Result<std::vector<std::vector<std::string>>> readPairingTable(const std::string& path,
                                                               std::size_t folders);

/// Compares the folders and writes every table, and the page when asked. progress hears how
/// many responses are done. A stop request ends the comparison after the response in hand,
/// with a failure and nothing written.
AgreementSummary agreementOperation(const AgreementOptions& options,
                                    const ProgressObserver& progress = {},
                                    const StopRequest* stop = nullptr);

/// True when every data file of every folder was compared.
bool allCompared(const AgreementSummary& summary);

}  // namespace fluency
