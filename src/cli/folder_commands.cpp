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
    const Result<void> allowed = mayWriteOutput(*reportPath, {folder}, report::isReportPage);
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
    std::fflush(stdout);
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
  std::fflush(stdout);
  if (outcome != RunOutcome::FolderUnusable) {
    for (const SkippedName& skipped : skippedNames(folder)) {
      writeLine(stderr, "talvex-cli: skipped " + entryPath(folder, skipped.name) + ": " +
                            skipped.why);
    }
  }
  return exitStatus(outcome);
}

int checkFolderCommand(const std::string& folder, unsigned jobs) {
  std::size_t failed = 0;
  std::size_t slips = 0;
  std::size_t filesWithSlips = 0;
  const Result<std::size_t> files =
      fluency::checkFolder(folder, jobs, [&](const std::string& name, const FileCheck& check) {
        const std::string path = entryPath(folder, name);
        std::string out;
        if (check.failure) {
          ++failed;
          out += at(path, check.failure->line) + "error: " + diagnosticLine(*check.failure).substr(1) + "\n";
          if (!check.form.empty()) out += at(path, 0) + "note: " + check.form + "\n";
        }
        for (const Slip& slip : check.slips) {
          out += at(path, slip.line) + "warning: " + slip.text + " [" +
                 std::string(slipKindInfo(slip.kind).name) + "]\n";
        }
        slips += check.slips.size();
        if (!check.slips.empty()) ++filesWithSlips;
        if (!out.empty()) writeText(stdout, out);
      });
  if (!files) {
    std::fflush(stdout);
    writeLine(stderr, "talvex-cli: " + files.failure().text);
    return 2;
  }
  const std::vector<SkippedName> skipped = skippedNames(folder);
  for (const SkippedName& name : skipped) {
    writeLine(stdout, at(entryPath(folder, name.name), 0) + "note: skipped by a run: " + name.why);
  }
  if (*files == 0) writeLine(stdout, std::string(kNoDataFileText));
  writeLine(stdout, "Checked " + counted(*files, "data file", "data files") + ": " +
                        counted(failed, "would stop a run", "would stop a run") + "; " +
                        counted(slips, "likely slip", "likely slips") + " in " +
                        counted(filesWithSlips, "file", "files") + "; " +
                        counted(skipped.size(), "name", "names") + " skipped.");
  std::fflush(stdout);
  return failed == 0 && *files > 0 ? 0 : 1;
}

}  // namespace fluency::cli
