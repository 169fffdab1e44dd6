// SPDX-License-Identifier: MIT
#include "operations/operations.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "agreement/agreement_page.h"
#include "agreement/rater_bootstrap.h"
#include "analysis/measure_table.h"
#include "batch/in_order.h"
#include "batch/output_guard.h"
#include "common/file_access.h"
#include "common/number_format.h"
#include "report/run_report.h"

namespace fluency {

namespace {

/// Follows a run for its progress and its counts, and hands every call on to the report, if
/// there is one; without one, the run keeps no analysis of its files for it.
class RunFollower final : public RunObserver {
 public:
  // Keeps references to progress and summary and a bare pointer to the report, so all three must
  // outlive the follower. A null report is allowed.
  RunFollower(RunObserver* report, const ProgressObserver& progress, RunSummary& summary)
      : report_(report), progress_(progress), summary_(summary) {}

  // The total is stored before anything else because analysed reports its progress against it. The
  // first progress call is 0 of that total.
  void listed(const std::vector<std::string>& names) override {
    summary_.dataFiles = names.size();
    if (progress_) progress_(0, names.size());
    if (report_ != nullptr) report_->listed(names);
  }
  // Answers for the report alone: a run followed only for its progress has no use for the
  // analyses.
  bool keepsAnalyses() const override { return report_ != nullptr; }
  // Without a report the note is null, and analysed then drops it; with one, the note made here
  // goes back to the same report through analysed.
  std::unique_ptr<Note> prepare(const FileAnalysis& analysis) const override {
    return report_ != nullptr ? report_->prepare(analysis) : nullptr;
  }
  // The row is counted before progress is told, so the number includes this file: after the third
  // of ten files the call is progress(3, 10).
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) override {
    if (report_ != nullptr) report_->analysed(analysis, std::move(note));
    ++summary_.rows;
    if (progress_) progress_(summary_.rows, summary_.dataFiles);
  }
  // Records the name but adds no row, so the file stays in the difference that notAnalysedCount
  // gives.
  void failed(std::string_view name, const Diagnostic& why) override {
    summary_.failedFile = std::string(name);
    if (report_ != nullptr) report_->failed(name, why);
  }
  void stopped(const Diagnostic& why) override {
    if (report_ != nullptr) report_->stopped(why);
  }

 private:
  // Not owned; null when no report was asked for.
  RunObserver* report_;
  const ProgressObserver& progress_;
  RunSummary& summary_;
};

// Only 1 takes the singular: "1 file", "0 files", "2 files".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

/// The agreement summary, as talvex-cli prints it.
std::string agreementText(const AnnotatorAgreement& all, const std::vector<std::string>& written) {
  // Needs at least one pair in all.pairs, since front() of an empty vector is undefined. With two
  // folders the figures come from that single pair; with more, from the figures over all
  // annotators.
  const std::size_t k = all.folders.size();
  const FolderAgreement& agreement = all.pairs.front().agreement;
  std::string text =
      k == 2 ? "Compared " + std::to_string(agreement.pairs.size()) + " pairs of files.\n"
             : "Compared " + std::to_string(all.names.size()) + " responses in all " +
                   std::to_string(k) + " folders.\n";
  for (const LeftOutFile& left : all.leftOut) {
    text += "Left out " + displayName(left.name) + ": " + left.why + '\n';
  }
  std::size_t defined = 0;
  std::optional<std::size_t> lowest;
  // Hides where the figure lies, so that the loop and the sentence below read the same ICC for
  // either number of folders. It returns a reference, not a copy.
  const auto iccOf = [&](std::size_t m) -> const Figure& {
    return k == 2 ? agreement.measures[m].figures.icc.value
                  : all.measures[m].icc.absoluteSingle.value;
  };
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const Figure& icc = iccOf(m);
    if (!icc) continue;
    ++defined;
    // Undefined figures were passed over above, so both sides hold a value. The strict comparison
    // keeps the earlier measure on a tie.
    if (!lowest || *icc < *iccOf(*lowest)) lowest = m;
  }
  text += "ICC(A,1) defined for " + std::to_string(defined) + " of 64 measures";
  if (lowest) {
    text += "; lowest " + formatReal(*iccOf(*lowest)) + " (" +
            std::string(kMeasureTable[*lowest].title) + ")";
  }
  text += ".\n";
  // A kappa near 0 beside a high percentage is the mark of one prevalent category: each kappa
  // comes with its percent agreement.
  const auto kappaText = [](const Confusion& counts) {
    return figureText(cohenKappa(counts)) + " (percent agreement " +
           figureText(percentAgreement(counts)) + ")";
  };
  for (const FolderPairAgreement& pair : all.pairs) {
    const TierAgreement& pooled = pair.agreement.pooled;
    // Two folders need no name for their pair; with more, each line carries its letters, as in
    // "Pooled A-B: ".
    text += k == 2 ? std::string("Pooled: ")
                   : "Pooled " + folderLetter(pair.first) + "-" + folderLetter(pair.second) + ": ";
    text += "SYLL F1 " + figureText(pooled.syllables.f1()) + ", PAUS kappa " +
            kappaText(pooled.pauses) + ", ASUN boundary F1 " +
            figureText(pooled.unitBoundaries.f1()) + ", DYSF kappa " +
            kappaText(pooled.disfluencies) + ", SENT boundary F1 " +
            figureText(pooled.sentenceBoundaries.f1()) + ".\n";
  }
  // Fleiss' kappa covers all annotators at once, so this line is added only when there are more
  // than the two that Cohen's kappa compares.
  if (k > 2) {
    const auto fleissText = [](const CategoryTally& tally) {
      return figureText(fleissKappa(tally)) + " (percent agreement " +
             figureText(pairwisePercentAgreement(tally)) + ")";
    };
    text += "Pooled all: PAUS Fleiss kappa " + fleissText(all.pooled.pauses) +
            ", DYSF Fleiss kappa " + fleissText(all.pooled.disfluencies) + ".\n";
  }
  text += "Wrote ";
  // One path stands alone, two give "a and b", three give "a, b and c".
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (i > 0) text += i + 1 == written.size() ? " and " : ", ";
    text += written[i];
  }
  text += ".\n";
  return text;
}

/// An agreement table this program wrote begins with one of its headings.
bool isAgreementTable(std::string_view start) {
  // Cuts at the first CR or LF, so either line ending leaves the bare heading. If there is none,
  // end is npos and the whole text is tested.
  const std::size_t end = start.find_first_of("\r\n");
  return isAgreementTableHeading(start.substr(0, end));
}

/// A summary CSV this program wrote begins with its heading's first cells.
bool isSummaryCsv(std::string_view start) { return start.starts_with("Measure,N,\"ICC("); }

/// A summary in Markdown this program wrote begins with its heading's first cells.
bool isSummaryMarkdown(std::string_view start) { return start.starts_with("| Measure | N | ICC("); }

/// One output of the agreement: where it goes, and the test
/// that a file already there is one this program wrote.
struct AgreementOutput {
  std::string path;
  OwnOutputTest writtenByThisProgram;
};

/// Writes the agreement's tables one after another in the order given, on a thread of its own,
/// so that waiting for the disk to take one table overlaps the making of the next. The first
/// write that fails ends the writing: no later table is written, as if each were written in
/// its turn.
class TableWriter {
 public:
  // The thread starts in the constructor's body, when every member it uses already exists. folders
  // is held by reference and must outlive the writer.
  explicit TableWriter(const std::vector<std::string>& folders) : folders_(folders) {
    thread_ = std::thread([this] { writeInTurn(); });
  }
  // The running thread holds this object's address, so a copy could not take it over.
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;
  // Joins even when the caller leaves early, for example by an exception; destroying a joinable
  // std::thread would end the program.
  ~TableWriter() { finish(); }

  void add(const AgreementOutput& output, std::string text) {
    {
      // Only the address of output is queued. The caller must keep its outputs in place, without
      // growing the vector that holds them, until finish returns.
      std::lock_guard lock(mutex_);
      queue_.push_back({&output, std::move(text)});
    }
    // Notified after the lock is released, so the woken thread does not at once have to wait for
    // the mutex.
    added_.notify_one();
  }

  /// Waits until every table given is written or one fails.
  void finish() {
    {
      // Set under the mutex so that the change cannot fall between the thread's test of its
      // condition and its going to sleep, which would lose the wake-up.
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    added_.notify_one();
    // The test lets finish be called twice: once by the caller and again by the destructor.
    if (thread_.joinable()) thread_.join();
  }

  /// After finish: the paths written, in order, and why the one after them was not.
  const std::vector<std::string>& written() const { return written_; }
  // Empty when every table given was written. Both results are read without the lock, which is
  // right only once finish has joined the thread.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  struct Table {
    // Points into the caller's list of outputs; see add.
    const AgreementOutput* output;
    std::string text;
  };

  // The thread's whole life: take the oldest table, write it, note its path, and go round again
  // until the queue is closed and empty or a write fails.
  void writeInTurn() {
    for (;;) {
      Table table;
      {
        std::unique_lock lock(mutex_);
        added_.wait(lock, [&] { return !queue_.empty() || closed_; });
        // An empty queue here means that it is closed. Closing alone does not end the loop, so
        // tables still queued at finish are written first.
        if (queue_.empty()) return;
        // The table is moved out under the lock and written after its release, so add never waits
        // for the disk.
        table = std::move(queue_.front());
        queue_.pop_front();
      }
      const AgreementOutput& output = *table.output;
      std::optional<std::string> why;
      // An exception that left the thread's function would end the program, so it is turned into
      // the reason of the failure.
      try {
        const Result<void> done =
            writeOutputText(output.path, folders_, output.writtenByThisProgram, table.text);
        if (!done) why = done.failure().text;
      } catch (const std::exception& e) {
        why = e.what();
      }
      if (why) {
        failure_ = "cannot write the agreement table " + output.path + ": " + *why;
        // Later tables stay in the queue unwritten. add may still be called and does not block,
        // but nothing takes what it adds.
        return;
      }
      written_.push_back(output.path);
    }
  }

  const std::vector<std::string>& folders_;
  std::mutex mutex_;
  std::condition_variable added_;
  std::deque<Table> queue_;
  bool closed_ = false;
  // Until the join, written_ and failure_ belong to the writing thread alone, which is why they
  // need no lock.
  std::vector<std::string> written_;
  std::optional<std::string> failure_;
  std::thread thread_;
};

/// The diagnostic's sentence without the blank that begins its log line.
std::string sentenceOf(const Diagnostic& why) { return diagnosticLine(why).substr(1); }

}  // namespace

// Splits one line at the commas outside quotes and removes the quotes: "a,b",c gives the two cells
// a,b and c. It starts with one cell, so an empty line gives one empty cell and a trailing comma
// adds another. A quote that is never closed takes in the rest of the line, commas included.
std::vector<std::string> csvCells(std::string_view line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // Inside quotes a doubled quote stands for one: "x""y" gives x"y. The extra step passes over
      // the second, which would otherwise close the cell.
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// ---- The run

Result<void> mayWriteReport(const std::string& path, const std::string& folder) {
  // A file already at the path must pass isReportPage, the test for a report page; the entry that
  // comes back on success is not needed here.
  const Result<Entry> allowed = mayWriteOutput(path, {folder}, report::isReportPage);
  if (!allowed) return allowed.failure();
  return {};
}

// Judges every output path first, then runs the folder, then completes the report. A refusal
// returns with failure set and started not yet set to true, so a caller can tell a run that never
// began from one that failed later. logDone, if given, is called once the run has ended, before
// the skipped names are gathered and the report is written.
RunSummary runOperation(const RunOptions& options, MessageLog& log,
                        const ProgressObserver& progress, const StopRequest* stop,
                        const std::function<void()>& logDone) {
  RunSummary summary;
  const std::string& folder = options.folder;
  summary.tablePath = entryPath(folder, kTableName);
  if (options.reportPath) {
    const Result<void> allowed = mayWriteReport(*options.reportPath, folder);
    if (!allowed) {
      summary.failure = "refusing to write the report over " + *options.reportPath + ": " +
                        allowed.failure().text;
      return summary;
    }
  }
  if (const std::optional<std::string>& events = options.eventsPath) {
    if (const Result<void> allowed = mayWriteEventsTable(*events, folder); !allowed) {
      summary.failure =
          "refusing to write the events table over " + *events + ": " + allowed.failure().text;
      return summary;
    }
    // Either ground is enough: the same text, or two spellings that samePlace finds to be one
    // place. Otherwise the report, written last, would replace the events table.
    if (options.reportPath &&
        (*options.reportPath == *events || samePlace(*options.reportPath, *events))) {
      summary.failure = "the report and the events table would be the same file, " + *events;
      return summary;
    }
  }
  // From here on the run counts as begun, even if one of its outputs fails.
  summary.started = true;
  // A run nobody follows keeps no analysis of its files: it stays as light as it can be.
  std::optional<report::RunReport> report;
  if (options.reportPath) report.emplace(folder);
  std::optional<RunFollower> follower;
  // The follower points into report and refers to summary, so both are declared before it and
  // outlive it. Without a follower the summary's dataFiles, rows and failedFile are left
  // untouched.
  if (progress || report) follower.emplace(report ? &*report : nullptr, progress, summary);
  RunObserver* observer = follower ? &*follower : nullptr;
  if (options.eventsPath) {
    const Result<RunOutcome> ran = runFolderWithEvents(folder, *options.eventsPath, log, observer,
                                                       options.jobs, stop, options.identifiers);
    if (!ran) {
      // The log is complete on this path too, so logDone is called before the early return. No
      // report is written.
      if (logDone) logDone();
      summary.failure =
          "cannot write the events table " + *options.eventsPath + ": " + ran.failure().text;
      return summary;
    }
    summary.outcome = *ran;
  } else {
    summary.outcome = runFolder(folder, log, observer, options.jobs, stop, options.identifiers);
  }
  // A request alone is not enough: if it comes after the last file, rows equals dataFiles and the
  // run counts as complete. A run that ended for another reason has an outcome other than
  // AllAnalysed.
  summary.stoppedOnRequest = stop != nullptr && stop->requested() &&
                             summary.outcome == RunOutcome::AllAnalysed &&
                             summary.rows < summary.dataFiles;
  if (logDone) logDone();
  // An unusable folder is not listed for names; any other outcome, a stopped run included, gives
  // them.
  if (summary.outcome != RunOutcome::FolderUnusable) summary.skipped = skippedNames(folder);
  if (report) {
    // The skipped names and the outcome must be in the report before write puts it on disk.
    report->skipped(summary.skipped);
    report->finish(summary.outcome);
    const Result<void> written = report->write(*options.reportPath);
    if (!written) {
      summary.failure =
          "cannot write the report " + *options.reportPath + ": " + written.failure().text;
    }
  }
  return summary;
}

std::size_t notAnalysedCount(const RunSummary& summary) {
  // Both counts are unsigned, so the test keeps the difference from wrapping round: 10 files and 7
  // rows give 3, while rows at or above the total give 0.
  return summary.dataFiles > summary.rows ? summary.dataFiles - summary.rows : 0;
}

// ---- The check

std::string_view levelName(FindingLevel level) {
  // There is no default case, so compilers can warn when a new level lacks its word. The return
  // after the switch serves a value outside the enumeration.
  switch (level) {
    case FindingLevel::error:
      return "error";
    case FindingLevel::warning:
      return "warning";
    case FindingLevel::note:
      return "note";
  }
  return "note";
}

// Joins the file's name as it is, for use as a path; findingLine shows the name through
// displayName instead.
std::string findingPath(const std::string& folder, const Finding& finding) {
  return entryPath(folder, finding.file);
}

std::string findingLine(const std::string& folder, const Finding& finding) {
  // "FILE:LINE: " or "FILE: ", the form compilers and editors use.
  const std::string path = entryPath(folder, displayName(finding.file));
  std::string line =
      finding.line == 0 ? path + ": " : path + ":" + std::to_string(finding.line) + ": ";
  line += levelName(finding.level);
  line += ": ";
  line += finding.text;
  // Only warnings name their kind; errors and notes end with their text.
  if (finding.level == FindingLevel::warning) line += " [" + finding.kind + "]";
  return line;
}

// Judges the table, then checks the files on up to jobs threads as checkFolderFindings allows, and
// gathers both into one summary. If the check itself fails, only failure, folder and a possible
// table finding are filled in.
CheckSummary checkOperation(const std::string& folder, unsigned jobs,
                            const ProgressObserver& progress, const StopRequest* stop) {
  CheckSummary summary;
  summary.folder = folder;
  // The table is judged as a run judges it, and a table the run would stop at is said first.
  if (usableFolder(folder)) {
    // Asked only of a usable folder; the trouble with any other is left for checkFolderFindings to
    // report.
    if (const Result<void> table = judgeTable(folder); !table) {
      summary.table = Finding{std::string(kTableName), 0, FindingLevel::error, "table",
                              sentenceOf(table.failure())};
    }
  }
  std::size_t total = 0;
  if (progress) {
    // The count ahead of the first file; the check lists the folder again itself.
    if (const auto names = listDataFiles(folder)) total = names->size();
    progress(0, total);
  }
  std::size_t done = 0;
  Result<FolderFindings> found = checkFolderFindings(
      folder, jobs,
      [&] {
        // done is a plain counter without a lock, so this relies on the calls coming one at a
        // time.
        ++done;
        // The folder may have gained files since it was counted: with a total of 5, the sixth file
        // gives (6, 6), so done never exceeds the total shown.
        if (progress) progress(done, std::max(total, done));
      },
      stop);
  if (!found) {
    summary.failure = found.failure().text;
    return summary;
  }
  summary.files = found->dataFiles;
  // Fewer files done than listed means that the check ended early.
  summary.stoppedOnRequest = done < found->dataFiles;
  summary.failed = found->stoppingFiles;
  summary.slips = found->slips;
  summary.filesWithSlips = found->filesWithSlips;
  summary.skipped = found->skippedNames;
  summary.firstStop = std::move(found->firstStop);
  // Put in ahead of the files' findings, because a run would meet the table's trouble first.
  if (summary.table) summary.findings.push_back(*summary.table);
  summary.findings.insert(summary.findings.end(), std::make_move_iterator(found->findings.begin()),
                          std::make_move_iterator(found->findings.end()));
  return summary;
}

std::vector<std::string> checkClosingLines(const CheckSummary& summary) {
  std::vector<std::string> lines;
  if (summary.files == 0) lines.emplace_back(kNoDataFileText);
  // Singular and plural are the same words here, as "would" does not change: "1 would stop a run",
  // "3 would stop a run".
  std::string stops = counted(summary.failed, "would stop a run", "would stop a run");
  if (!summary.firstStop.empty()) {
    stops += " (a run stops first at " + displayName(summary.firstStop) + ")";
  }
  // A full line reads "Checked 12 data files: 1 would stop a run (a run stops first at
  // b.TextGrid); 3 likely slips in 2 files; 0 names skipped."
  lines.push_back("Checked " + counted(summary.files, "data file", "data files") + ": " + stops +
                  "; " + counted(summary.slips, "likely slip", "likely slips") + " in " +
                  counted(summary.filesWithSlips, "file", "files") + "; " +
                  counted(summary.skipped, "name", "names") + " skipped.");
  return lines;
}

bool checkPassed(const CheckSummary& summary) {
  // Likely slips do not count against the folder, but a folder without data files does not pass.
  return !summary.failure && !summary.table && summary.failed == 0 && summary.files > 0;
}

int checkExitStatus(const CheckSummary& summary) {
  // 2 means that the check failed or the table is unfit, 1 that some file would stop a run or
  // there is none to check, and 0 that the folder passed.
  if (summary.failure || summary.table) return 2;
  return checkPassed(summary) ? 0 : 1;
}

// ---- The agreement

std::string tierTablePath(const std::string& table) { return besideTablePath(table, "tiers"); }

// Reads the whole file and gives one row per line, with one name per folder in the order of the
// folders. Blank lines and a heading are left out, and the first line with the wrong number of
// cells makes the whole table fail. An empty file gives no rows and no failure.
Result<std::vector<std::vector<std::string>>> readPairingTable(const std::string& path,
                                                               std::size_t folders) {
  std::string bytes;
  const Result<void> read = readWholeFile(path, bytes);
  if (!read) return read.failure();
  // Drops a UTF-8 byte order mark, which would otherwise become part of the first name.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  std::size_t number = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // The last line may lack its line end. at then moves past the size, which ends the loop.
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skipped only after number was raised, so that the line number in a message matches the one
    // an editor shows.
    if (line.empty()) continue;
    std::vector<std::string> cells = csvCells(line);
    // This comes before the test for a heading, so a heading too must have one cell per folder.
    if (cells.size() != folders) {
      return failureText("line " + std::to_string(number) + " has " + std::to_string(cells.size()) +
                         " names, not one per folder (" + std::to_string(folders) + ")");
    }
    // An empty cell passes as a name, so a row with a gap in it is not taken for a heading. One
    // cell of other words is enough to fail the line.
    const bool names = std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
      return cell.empty() || cell.ends_with(".TextGrid");
    });
    // A first line of other words is the heading.
    if (rows.empty() && number == 1 && !names) continue;
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Works in four stages: read the pairing, judge every output path, compare the annotators, then
// write the tables and last the report. Nothing is written before all paths are accepted. Each
// failure returns at once with its reason in failure, and written then names the tables already on
// disk.
AgreementSummary agreementOperation(const AgreementOptions& options,
                                    const ProgressObserver& progress, const StopRequest* stop) {
  AgreementSummary summary;
  const std::vector<std::string>& folders = options.folders;
  const std::string& file = options.table;
  summary.tierTable = tierTablePath(file);

  AgreementInput input{folders, {}};
  input.pairing.suffix = options.suffix;
  if (options.pairingTable) {
    auto rows = readPairingTable(*options.pairingTable, folders.size());
    if (!rows) {
      summary.failure =
          "cannot use the pairing table " + *options.pairingTable + ": " + rows.failure().text;
      return summary;
    }
    input.pairing.table = std::move(*rows);
  }

  // Every table, in the order written, with the test that a file already at its path is one
  // that may be replaced.
  std::vector<AgreementOutput> outputs = {
      {file, isAgreementTable},
      {summary.tierTable, isAgreementTable},
      {besideTablePath(file, "settings", ".csv"), isAgreementTable},
      {besideTablePath(file, "confusion", ".csv"), isAgreementTable},
      {besideTablePath(file, "categories", ".csv"), isAgreementTable}};
  // The conditional outputs must be added under the same conditions and in the same order as the
  // makers in tables further down: the two lists are matched by index alone.
  if (options.bootstrap.rounds > 0) {
    outputs.push_back({besideTablePath(file, "bootstrap", ".csv"), isAgreementTable});
  }
  if (folders.size() > 2) {
    outputs.push_back({besideTablePath(file, "pairs"), isAgreementTable});
    outputs.push_back({besideTablePath(file, "pairs-tiers"), isAgreementTable});
  }
  if (options.summaryMeasures) {
    outputs.push_back({besideTablePath(file, "summary", ".csv"), isSummaryCsv});
    outputs.push_back({besideTablePath(file, "summary", ".md"), isSummaryMarkdown});
  }
  // All paths are judged before the comparison, so a refusal costs no computing and leaves no
  // partial set of tables.
  for (std::size_t t = 0; t < outputs.size(); ++t) {
    const std::string& path = outputs[t].path;
    // Only a table this program wrote is replaced.
    const Result<Entry> allowed = mayWriteOutput(path, folders, outputs[t].writtenByThisProgram);
    if (!allowed) {
      summary.failure =
          "refusing to write the agreement table over " + path + ": " + allowed.failure().text;
      return summary;
    }
    // Each path is compared with those before it, which covers every pair once. Two outputs at one
    // place would leave only the later table.
    for (std::size_t u = 0; u < t; ++u) {
      if (sameOutput(outputs[u].path, path)) {
        summary.failure = "refusing to write the agreement table over " + path +
                          ": it is also the agreement table " + outputs[u].path;
        return summary;
      }
    }
  }
  const std::optional<std::string>& reportPath = options.reportPath;
  if (reportPath) {
    const Result<Entry> allowed = mayWriteOutput(*reportPath, folders, report::isReportPage);
    if (!allowed) {
      summary.failure =
          "refusing to write the report over " + *reportPath + ": " + allowed.failure().text;
      return summary;
    }
    // The report is written after the tables and would replace any table at the same place.
    for (const AgreementOutput& table : outputs) {
      if (sameOutput(*reportPath, table.path)) {
        summary.failure = "refusing to write the report over " + *reportPath +
                          ": it is also the agreement table " + table.path;
        return summary;
      }
    }
  }

  // The view of each pair is needed for the report alone; without one an empty PairView is passed.
  Result<AnnotatorAgreement> agreement =
      compareAnnotators(input, options.settings, options.jobs,
                        reportPath ? PairView(agreementPairView) : PairView(), progress, stop);
  if (!agreement) {
    summary.failure = sentenceOf(agreement.failure());
    return summary;
  }
  // Made once and shared, so the settings table, the summaries and the report all state the same
  // settings.
  const AgreementRecord record{
      TALVEX_VERSION, options.settings,         options.pairingTable.value_or(""),
      options.suffix, options.bootstrap.rounds, options.bootstrap.seed};
  // The tables are made on as many threads as there are tables (each depends on the comparison
  // alone), and each goes to the writer in its turn, in the order of the outputs.
  std::vector<std::function<std::string()>> tables = {
      [&] { return annotatorMeasureTable(*agreement); },
      [&] { return annotatorTierTable(*agreement); },
      [&] { return agreementSettingsTable(*agreement, record); },
      [&] { return confusionTable(*agreement); }, [&] { return categoryTable(*agreement); }};
  if (options.bootstrap.rounds > 0) {
    // These makers capture by reference and run later on other threads, so agreement, options and
    // record must stay unchanged until runInOrder returns. The two parts are joined into one
    // table, the folder pairs' rows first.
    tables.emplace_back([&] {
      return bootstrapTable(*agreement, options.bootstrap, options.jobs) +
             raterBootstrapRows(*agreement, options.bootstrap, options.jobs);
    });
  }
  if (folders.size() > 2) {
    tables.emplace_back([&] { return folderPairMeasureTable(*agreement); });
    tables.emplace_back([&] { return folderPairTierTable(*agreement, options.jobs); });
  }
  // A named empty list, so that summaryMeasures can refer to one or the other without a copy. It
  // must live as long as that reference, which the report also uses.
  const std::vector<std::size_t> noMeasures;
  const std::vector<std::size_t>& summaryMeasures =
      options.summaryMeasures ? *options.summaryMeasures : noMeasures;
  if (options.summaryMeasures) {
    tables.emplace_back(
        [&] { return summaryTableCsv(*agreement, summaryMeasures, options.summaryIcc, record); });
    tables.emplace_back([&] {
      return summaryTableMarkdown(*agreement, summaryMeasures, options.summaryIcc, record);
    });
  }
  // Declared after outputs, so it is destroyed first and its thread never holds the address of an
  // output that is gone.
  TableWriter writer(folders);
  const unsigned threads = threadsFor(tables.size(), options.jobs);
  runInOrder<std::string>(
      tables.size(), threads, tables.size(), [] { return true; },
      [&](std::size_t t) { return tables[t](); },
      [&](std::size_t t, std::string text) {
        // Called in the order of the tables, whichever was ready first, which makes index t the
        // right output. It returns true even when a write has failed, because failures are looked
        // at only after finish.
        writer.add(outputs[t], std::move(text));
        return true;
      });
  // Must come before written and failure are read, since the thread changes them until it is
  // joined.
  writer.finish();
  summary.written = writer.written();
  if (writer.failure()) {
    summary.failure = writer.failure();
    return summary;
  }
  // Reached only when every table was written. A failure here still leaves the tables in place and
  // listed in written.
  if (reportPath) {
    const std::string section =
        annotatorPageSection(*agreement, summaryMeasures, options.summaryIcc, record);
    const Result<void> written =
        writeOutputText(*reportPath, folders, report::isReportPage,
                        agreementPage(agreement->pairs.front().agreement, folders,
                                      options.settings, section));
    if (!written) {
      summary.failure = "cannot write the report " + *reportPath + ": " + written.failure().text;
      return summary;
    }
  }
  // The text is made before the next line moves the comparison out of agreement.
  summary.text = agreementText(*agreement, summary.written);
  summary.agreement = std::move(*agreement);
  return summary;
}

bool allCompared(const AgreementSummary& summary) {
  // The agreement is present only after a complete operation, so its test guards the two that look
  // inside it. A comparison that left out no file but compared none either is not a success.
  return !summary.failure && summary.agreement && summary.agreement->leftOut.empty() &&
         !summary.agreement->names.empty();
}

}  // namespace fluency
