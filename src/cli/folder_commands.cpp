// SPDX-License-Identifier: MIT
#include "cli/folder_commands.h"

#include <cstdio>
#include <string_view>

#include "batch/batch_run.h"
#include "batch/events_table.h"
#include "batch/folder_check.h"
#include "batch/output_guard.h"
#include "cli/console_text.h"
#include "common/file_access.h"
#include "report/run_report.h"

namespace fluency::cli {

namespace {

/// The message log on standard output; remembers whether the last text ended its line.
class StdoutLog final : public MessageLog {
 public:
  void appendLine(std::string_view text) override {
    write(text);
    write("\n");
  }
  void appendPlain(std::string_view text) override { write(text); }

  void finish() {
    if (!lineOpen_) return;
    write("\n");
  }

 private:
  void write(std::string_view text) {
    if (text.empty()) return;
    writeText(stdout, text);
    lineOpen_ = text.back() != '\n';
  }

  bool lineOpen_ = false;
};

void writeLine(std::FILE* stream, const std::string& text) { writeText(stream, text + "\n"); }

/// "FILE:LINE: " or "FILE: ", the form compilers and editors use.
std::string at(const std::string& path, std::size_t line) {
  return line == 0 ? path + ": " : path + ":" + std::to_string(line) + ": ";
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

int exitStatus(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::AllAnalysed:
      return 0;
    case RunOutcome::FileFailed:
    case RunOutcome::NoDataFile:
      return 1;
    case RunOutcome::FolderUnusable:
      return 2;
  }
  return 2;
}

}  // namespace

int runFolderCommand(const std::string& folder, const std::optional<std::string>& reportPath,
                     unsigned jobs, const std::optional<std::string>& eventsPath,
                     IdentifierForm form) {
  if (reportPath) {
    const Result<Entry> allowed = mayWriteOutput(*reportPath, {folder}, report::isReportPage);
    if (!allowed) {
      writeLine(stderr, "talvex-cli: refusing to write the report over " + *reportPath + ": " +
                            allowed.failure().text);
      return 2;
    }
  }
  if (eventsPath) {
    if (const Result<void> allowed = mayWriteEventsTable(*eventsPath, folder); !allowed) {
      writeLine(stderr, "talvex-cli: refusing to write the events table over " + *eventsPath +
                            ": " + allowed.failure().text);
      return 2;
    }
    if (reportPath && (*reportPath == *eventsPath || samePlace(*reportPath, *eventsPath))) {
      writeLine(stderr, "talvex-cli: the report and the events table would be the same file, " +
                            *eventsPath);
      return 2;
    }
  }
  StdoutLog log;
  RunOutcome outcome = RunOutcome::AllAnalysed;
  // The run, with the events table beside it when asked for; false when the events table could
  // not be written.
  const auto run = [&](RunObserver* observer) {
    if (!eventsPath) {
      outcome = runFolder(folder, log, observer, jobs, nullptr, form);
      return true;
    }
    const Result<RunOutcome> ran =
        runFolderWithEvents(folder, *eventsPath, log, observer, jobs, nullptr, form);
    if (ran) {
      outcome = *ran;
      return true;
    }
    log.finish();
    std::fflush(stdout);
    writeLine(stderr, "talvex-cli: cannot write the events table " + *eventsPath + ": " +
                          ran.failure().text);
    return false;
  };
  if (!reportPath) {
    if (!run(nullptr)) return 2;
  } else {
    report::RunReport report(folder);
    if (!run(&report)) return 2;
    log.finish();
    flushText(stdout);
    if (outcome != RunOutcome::FolderUnusable) report.skipped(skippedNames(folder));
    report.finish(outcome);
    const Result<void> written = report.write(*reportPath);
    if (!written) {
      writeLine(stderr, "talvex-cli: cannot write the report " + *reportPath + ": " +
                            written.failure().text);
      return 2;
    }
  }
  log.finish();
  flushText(stdout);
  if (outcome != RunOutcome::FolderUnusable) {
    for (const SkippedName& skipped : skippedNames(folder)) {
      writeLine(stderr, "talvex-cli: skipped " + entryPath(folder, displayName(skipped.name)) + ": " +
                            skipped.why);
    }
  }
  return exitStatus(outcome);
}

int checkFolderCommand(const std::string& folder, unsigned jobs) {
  // The table is judged as a run judges it, and a table the run would stop at is said first.
  const Result<void> table = usableFolder(folder) ? judgeTable(folder) : Result<void>();
  if (!table) {
    writeLine(stdout, at(entryPath(folder, kTableName), 0) + "error: " +
                          diagnosticLine(table.failure()).substr(1));
  }
  const Result<FolderFindings> found = checkFolderFindings(folder, jobs);
  if (!found) {
    writeLine(stderr, "talvex-cli: " + found.failure().text);
    return 2;
  }
  std::string out;
  for (const Finding& finding : found->findings) {
    out += at(entryPath(folder, displayName(finding.file)), finding.line);
    switch (finding.level) {
      case FindingLevel::error:
        out += "error: " + finding.text + "\n";
        break;
      case FindingLevel::warning:
        out += "warning: " + finding.text + " [" + finding.kind + "]\n";
        break;
      case FindingLevel::note:
        out += "note: " + finding.text + "\n";
        break;
    }
  }
  if (found->dataFiles == 0) out += std::string(kNoDataFileText) + "\n";
  std::string stops = counted(found->stoppingFiles, "would stop a run", "would stop a run");
  if (!found->firstStop.empty()) stops += " (a run stops first at " + displayName(found->firstStop) + ")";
  out += "Checked " + counted(found->dataFiles, "data file", "data files") + ": " + stops + "; " +
         counted(found->slips, "likely slip", "likely slips") + " in " +
         counted(found->filesWithSlips, "file", "files") + "; " +
         counted(found->skippedNames, "name", "names") + " skipped.\n";
  writeText(stdout, out);
  flushText(stdout);
  if (!table) return 2;
  return found->stoppingFiles == 0 && found->dataFiles > 0 ? 0 : 1;
}

}  // namespace fluency::cli
