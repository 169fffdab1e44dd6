// SPDX-License-Identifier: MIT
#include "operations/operations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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

/// Writes text to path, replacing it; fails with why it could not.
Result<void> writeWhole(const std::string& path, const std::string& text) {
  const Result<std::FILE*> file = openForWriting(path);
  if (!file) return file.failure();
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), *file) == text.size();
  const bool closed = std::fclose(*file) == 0;
  if (!written || !closed) return failureText(errno != 0 ? std::strerror(errno) : "write failed");
  return {};
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

/// The agreement summary, as talvex-cli prints it.
std::string agreementText(const FolderAgreement& agreement, const std::string& file,
                          const std::string& tierFile) {
  std::string text = "Compared " + std::to_string(agreement.pairs.size()) + " pairs of files.\n";
  for (const LeftOutFile& left : agreement.leftOut) {
    text += "Left out " + left.name + ": " + left.why + '\n';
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
  return mayWriteOutput(path, {folder}, report::isReportPage);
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
  summary.started = true;
  // A run nobody follows keeps no analysis of its files: it stays as light as it can be.
  std::optional<report::RunReport> report;
  if (options.reportPath) report.emplace(folder);
  std::optional<RunFollower> follower;
  if (progress || report) follower.emplace(report ? &*report : nullptr, progress, summary);
  summary.outcome = runFolder(folder, log, follower ? &*follower : nullptr, options.jobs, stop);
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

std::string_view severityName(FindingSeverity severity) {
  switch (severity) {
    case FindingSeverity::Error:
      return "error";
    case FindingSeverity::Warning:
      return "warning";
    case FindingSeverity::Note:
      return "note";
  }
  return "note";
}

std::string findingLine(const Finding& finding) {
  // "FILE:LINE: " or "FILE: ", the form compilers and editors use.
  std::string line = finding.line == 0 ? finding.file + ": "
                                       : finding.file + ":" + std::to_string(finding.line) + ": ";
  line += severityName(finding.severity);
  line += ": ";
  line += finding.text;
  if (finding.severity == FindingSeverity::Warning) line += " [" + finding.kind + "]";
  return line;
}

CheckSummary checkOperation(const std::string& folder, unsigned jobs,
                            const std::function<void(const std::vector<Finding>&)>& found,
                            const ProgressObserver& progress) {
  CheckSummary summary;
  std::size_t total = 0;
  if (progress) {
    // The count ahead of the first file; the check lists the folder again itself.
    if (const auto names = listDataFiles(folder)) total = names->size();
    progress(0, total);
  }
  std::size_t done = 0;
  const Result<std::size_t> files =
      checkFolder(folder, jobs, [&](const std::string& name, const FileCheck& check) {
        const std::string path = entryPath(folder, name);
        std::vector<Finding> findings;
        if (check.failure) {
          ++summary.failed;
          findings.push_back({path, check.failure->line, FindingSeverity::Error, "stops a run",
                              sentenceOf(*check.failure)});
          if (!check.form.empty()) {
            findings.push_back({path, 0, FindingSeverity::Note, "saved form", check.form});
          }
        }
        for (const Slip& slip : check.slips) {
          findings.push_back({path, slip.line, FindingSeverity::Warning,
                              std::string(slipKindInfo(slip.kind).name), slip.text});
        }
        summary.slips += check.slips.size();
        if (!check.slips.empty()) ++summary.filesWithSlips;
        if (found && !findings.empty()) found(findings);
        summary.findings.insert(summary.findings.end(), findings.begin(), findings.end());
        if (progress) progress(++done, std::max(total, done));
      });
  if (!files) {
    summary.failure = files.failure().text;
    return summary;
  }
  summary.files = *files;
  summary.skipped = skippedNames(folder);
  for (const SkippedName& name : summary.skipped) {
    const std::vector<Finding> note{{entryPath(folder, name.name), 0, FindingSeverity::Note,
                                     "skipped", "skipped by a run: " + name.why}};
    if (found) found(note);
    summary.findings.push_back(note.front());
  }
  return summary;
}

std::vector<std::string> checkClosingLines(const CheckSummary& summary) {
  std::vector<std::string> lines;
  if (summary.files == 0) lines.emplace_back(kNoDataFileText);
  lines.push_back("Checked " + counted(summary.files, "data file", "data files") + ": " +
                  counted(summary.failed, "would stop a run", "would stop a run") + "; " +
                  counted(summary.slips, "likely slip", "likely slips") + " in " +
                  counted(summary.filesWithSlips, "file", "files") + "; " +
                  counted(summary.skipped.size(), "name", "names") + " skipped.");
  return lines;
}

bool checkPassed(const CheckSummary& summary) {
  return !summary.failure && summary.failed == 0 && summary.files > 0;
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
  summary.tierTable = tierTablePath(options.table);
  for (const auto& [path, heading] : {std::pair{options.table, measureAgreementHeading()},
                                      std::pair{summary.tierTable, tierAgreementHeading()}}) {
    // A table this program wrote begins with its fixed heading, and only such a one is
    // replaced.
    const std::string_view expected = heading;
    const Result<void> allowed = mayWriteOutput(path, folders, [expected](std::string_view start) {
      return start.starts_with(expected) &&
             (start.size() == expected.size() || start[expected.size()] == '\n' ||
              start[expected.size()] == '\r');
    });
    if (!allowed) {
      summary.failure =
          "refusing to write the agreement table over " + path + ": " + allowed.failure().text;
      return summary;
    }
  }
  const std::optional<std::string>& reportPath = options.reportPath;
  if (reportPath) {
    const Result<void> allowed = mayWriteOutput(*reportPath, folders, report::isReportPage);
    if (!allowed) {
      summary.failure =
          "refusing to write the report over " + *reportPath + ": " + allowed.failure().text;
      return summary;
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
  for (const auto& [path, text] : {std::pair{options.table, measureAgreementTable(*agreement)},
                                   std::pair{summary.tierTable, tierAgreementTable(*agreement)}}) {
    const Result<void> written = writeWhole(path, text);
    if (!written) {
      summary.failure = "cannot write the agreement table " + path + ": " + written.failure().text;
      return summary;
    }
  }
  if (reportPath) {
    const Result<void> written = writeWhole(
        *reportPath, agreementPage(*agreement, options.folderA, options.folderB, options.settings));
    if (!written) {
      summary.failure = "cannot write the report " + *reportPath + ": " + written.failure().text;
      return summary;
    }
  }
  summary.text = agreementText(*agreement, options.table, summary.tierTable);
  summary.agreement = std::move(*agreement);
  return summary;
}

bool allCompared(const AgreementSummary& summary) {
  return !summary.failure && summary.agreement && summary.agreement->leftOut.empty() &&
         !summary.agreement->pairs.empty();
}

}  // namespace fluency
