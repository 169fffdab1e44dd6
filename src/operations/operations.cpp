// SPDX-License-Identifier: MIT
#include "operations/operations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>

#include "agreement/agreement_page.h"
#include "analysis/measure_table.h"
#include "batch/number_format.h"
#include "batch/output_guard.h"
#include "common/file_access.h"
#include "report/run_report.h"

namespace fluency {

namespace {

/// Follows a run for its progress and its counts, and hands every call on to the report, if
/// there is one; without one, the run keeps no analysis of its files for it.
class RunFollower final : public RunObserver {
 public:
  RunFollower(RunObserver* report, const ProgressObserver& progress, RunSummary& summary)
      : report_(report), progress_(progress), summary_(summary) {}

  void listed(const std::vector<std::string>& names) override {
    summary_.dataFiles = names.size();
    if (progress_) progress_(0, names.size());
    if (report_ != nullptr) report_->listed(names);
  }
  bool keepsAnalyses() const override { return report_ != nullptr; }
  std::unique_ptr<Note> prepare(const FileAnalysis& analysis) const override {
    return report_ != nullptr ? report_->prepare(analysis) : nullptr;
  }
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) override {
    if (report_ != nullptr) report_->analysed(analysis, std::move(note));
    ++summary_.rows;
    if (progress_) progress_(summary_.rows, summary_.dataFiles);
  }
  void failed(std::string_view name, const Diagnostic& why) override {
    summary_.failedFile = std::string(name);
    if (report_ != nullptr) report_->failed(name, why);
  }
  void stopped(const Diagnostic& why) override {
    if (report_ != nullptr) report_->stopped(why);
  }

 private:
  RunObserver* report_;
  const ProgressObserver& progress_;
  RunSummary& summary_;
};

/// The judgement of a table this program wrote: it begins with its fixed heading.
OwnOutputTest agreementTableTest(std::string_view fixedHeading) {
  return [heading = std::string(fixedHeading)](std::string_view start) {
    return start.starts_with(heading) &&
           (start.size() == heading.size() || start[heading.size()] == '\n' ||
            start[heading.size()] == '\r');
  };
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

/// The agreement summary, as talvex-cli prints it.
std::string agreementText(const FolderAgreement& agreement, const std::string& file,
                          const std::string& tierFile) {
  std::string text = "Compared " + std::to_string(agreement.pairs.size()) + " pairs of files.\n";
  for (const LeftOutFile& left : agreement.leftOut) {
    text += "Left out " + displayName(left.name) + ": " + left.why + '\n';
  }
  std::size_t defined = 0;
  std::optional<std::size_t> lowest;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const Figure& icc = agreement.measures[m].figures.icc.value;
    if (!icc) continue;
    ++defined;
    if (!lowest || *icc < *agreement.measures[*lowest].figures.icc.value) lowest = m;
  }
  text += "ICC(A,1) defined for " + std::to_string(defined) + " of 64 measures";
  if (lowest) {
    text += "; lowest " + formatReal(*agreement.measures[*lowest].figures.icc.value) + " (" +
            std::string(kMeasureTable[*lowest].title) + ")";
  }
  text += ".\n";
  const TierAgreement& pooled = agreement.pooled;
  text += "Pooled: SYLL F1 " + figureText(pooled.syllables.f1()) + ", PAUS kappa " +
          figureText(cohenKappa(pooled.pauses)) + ", ASUN boundary F1 " +
          figureText(pooled.unitBoundaries.f1()) + ", DYSF kappa " +
          figureText(cohenKappa(pooled.disfluencies)) + ", SENT boundary F1 " +
          figureText(pooled.sentenceBoundaries.f1()) + ".\n";
  text += "Wrote " + file + " and " + tierFile + ".\n";
  return text;
}

/// The diagnostic's sentence without the blank that begins its log line.
std::string sentenceOf(const Diagnostic& why) { return diagnosticLine(why).substr(1); }

}  // namespace

// ---- The run

Result<void> mayWriteReport(const std::string& path, const std::string& folder) {
  const Result<Entry> allowed = mayWriteOutput(path, {folder}, report::isReportPage);
  if (!allowed) return allowed.failure();
  return {};
}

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
    if (options.reportPath &&
        (*options.reportPath == *events || samePlace(*options.reportPath, *events))) {
      summary.failure = "the report and the events table would be the same file, " + *events;
      return summary;
    }
  }
  summary.started = true;
  // A run nobody follows keeps no analysis of its files: it stays as light as it can be.
  std::optional<report::RunReport> report;
  if (options.reportPath) report.emplace(folder);
  std::optional<RunFollower> follower;
  if (progress || report) follower.emplace(report ? &*report : nullptr, progress, summary);
  RunObserver* observer = follower ? &*follower : nullptr;
  if (options.eventsPath) {
    const Result<RunOutcome> ran = runFolderWithEvents(folder, *options.eventsPath, log, observer,
                                                       options.jobs, stop, options.identifiers);
    if (!ran) {
      if (logDone) logDone();
      summary.failure =
          "cannot write the events table " + *options.eventsPath + ": " + ran.failure().text;
      return summary;
    }
    summary.outcome = *ran;
  } else {
    summary.outcome = runFolder(folder, log, observer, options.jobs, stop, options.identifiers);
  }
  summary.stoppedOnRequest = stop != nullptr && stop->requested() &&
                             summary.outcome == RunOutcome::AllAnalysed &&
                             summary.rows < summary.dataFiles;
  if (logDone) logDone();
  if (summary.outcome != RunOutcome::FolderUnusable) summary.skipped = skippedNames(folder);
  if (report) {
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
  return summary.dataFiles > summary.rows ? summary.dataFiles - summary.rows : 0;
}

// ---- The check

std::string_view levelName(FindingLevel level) {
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
  if (finding.level == FindingLevel::warning) line += " [" + finding.kind + "]";
  return line;
}

CheckSummary checkOperation(const std::string& folder, unsigned jobs,
                            const ProgressObserver& progress) {
  CheckSummary summary;
  summary.folder = folder;
  // The table is judged as a run judges it, and a table the run would stop at is said first.
  if (usableFolder(folder)) {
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
  Result<FolderFindings> found = checkFolderFindings(folder, jobs, [&] {
    if (progress) progress(++done, std::max(total, done));
  });
  if (!found) {
    summary.failure = found.failure().text;
    return summary;
  }
  summary.files = found->dataFiles;
  summary.failed = found->stoppingFiles;
  summary.slips = found->slips;
  summary.filesWithSlips = found->filesWithSlips;
  summary.skipped = found->skippedNames;
  summary.firstStop = std::move(found->firstStop);
  if (summary.table) summary.findings.push_back(*summary.table);
  summary.findings.insert(summary.findings.end(), std::make_move_iterator(found->findings.begin()),
                          std::make_move_iterator(found->findings.end()));
  return summary;
}

std::vector<std::string> checkClosingLines(const CheckSummary& summary) {
  std::vector<std::string> lines;
  if (summary.files == 0) lines.emplace_back(kNoDataFileText);
  std::string stops = counted(summary.failed, "would stop a run", "would stop a run");
  if (!summary.firstStop.empty()) {
    stops += " (a run stops first at " + displayName(summary.firstStop) + ")";
  }
  lines.push_back("Checked " + counted(summary.files, "data file", "data files") + ": " + stops +
                  "; " + counted(summary.slips, "likely slip", "likely slips") + " in " +
                  counted(summary.filesWithSlips, "file", "files") + "; " +
                  counted(summary.skipped, "name", "names") + " skipped.");
  return lines;
}

bool checkPassed(const CheckSummary& summary) {
  return !summary.failure && !summary.table && summary.failed == 0 && summary.files > 0;
}

int checkExitStatus(const CheckSummary& summary) {
  if (summary.failure || summary.table) return 2;
  return checkPassed(summary) ? 0 : 1;
}

// ---- The agreement

std::string tierTablePath(const std::string& table) {
  const std::string name = fileNameOf(table);
  const std::size_t dot = name.rfind('.');
  const std::size_t cut =
      dot == std::string::npos || dot == 0 ? table.size() : table.size() - (name.size() - dot);
  return table.substr(0, cut) + "-tiers" + table.substr(cut);
}

AgreementSummary agreementOperation(const AgreementOptions& options,
                                    const ProgressObserver& progress) {
  AgreementSummary summary;
  const std::vector<std::string> folders{options.folderA, options.folderB};
  const std::string& file = options.table;
  const std::string& tierFile = summary.tierTable = tierTablePath(file);
  const OwnOutputTest measureTableTest = agreementTableTest(measureAgreementHeading());
  const OwnOutputTest tierTableTest = agreementTableTest(tierAgreementHeading());
  for (const auto& [path, test] :
       {std::pair{file, &measureTableTest}, std::pair{tierFile, &tierTableTest}}) {
    // Only a table this program wrote is replaced.
    const Result<Entry> allowed = mayWriteOutput(path, folders, *test);
    if (!allowed) {
      summary.failure =
          "refusing to write the agreement table over " + path + ": " + allowed.failure().text;
      return summary;
    }
  }
  if (sameOutput(file, tierFile)) {
    summary.failure = "refusing to write the agreement table over " + tierFile +
                      ": it is also the agreement table " + file;
    return summary;
  }
  const std::optional<std::string>& reportPath = options.reportPath;
  if (reportPath) {
    const Result<Entry> allowed = mayWriteOutput(*reportPath, folders, report::isReportPage);
    if (!allowed) {
      summary.failure =
          "refusing to write the report over " + *reportPath + ": " + allowed.failure().text;
      return summary;
    }
    for (const std::string& table : {file, tierFile}) {
      if (sameOutput(*reportPath, table)) {
        summary.failure = "refusing to write the report over " + *reportPath +
                          ": it is also the agreement table " + table;
        return summary;
      }
    }
  }

  const AgreementFolders input{options.folderA, options.folderB};
  Result<FolderAgreement> agreement =
      compareFolders(input, options.settings, options.jobs,
                     reportPath ? PairView(agreementPairView) : PairView(), progress);
  if (!agreement) {
    summary.failure = sentenceOf(agreement.failure());
    return summary;
  }
  for (const auto& [path, text, test] :
       {std::tuple{file, measureAgreementTable(*agreement), &measureTableTest},
        std::tuple{tierFile, tierAgreementTable(*agreement), &tierTableTest}}) {
    const Result<void> written = writeOutputText(path, folders, *test, text);
    if (!written) {
      summary.failure = "cannot write the agreement table " + path + ": " + written.failure().text;
      return summary;
    }
  }
  if (reportPath) {
    const Result<void> written = writeOutputText(
        *reportPath, folders, report::isReportPage,
        agreementPage(*agreement, options.folderA, options.folderB, options.settings));
    if (!written) {
      summary.failure = "cannot write the report " + *reportPath + ": " + written.failure().text;
      return summary;
    }
  }
  summary.text = agreementText(*agreement, file, tierFile);
  summary.agreement = std::move(*agreement);
  return summary;
}

bool allCompared(const AgreementSummary& summary) {
  return !summary.failure && summary.agreement && summary.agreement->leftOut.empty() &&
         !summary.agreement->pairs.empty();
}

}  // namespace fluency
