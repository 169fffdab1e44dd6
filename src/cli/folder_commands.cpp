// SPDX-License-Identifier: MIT
#include "cli/folder_commands.h"

#include <cstdio>
#include <string_view>

#include "cli/console_text.h"
#include "common/file_access.h"
#include "operations/operations.h"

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

  // Ends a line that appendPlain left open; a second call does nothing, as the line end written
  // here clears lineOpen_.
  void finish() {
    if (!lineOpen_) return;
    write("\n");
  }

 private:
  void write(std::string_view text) {
    // back() needs a text that is not empty, and an empty one leaves the state of the line as it
    // was.
    if (text.empty()) return;
    writeText(stdout, text);
    lineOpen_ = text.back() != '\n';
  }

  bool lineOpen_ = false;
};

void writeLine(std::FILE* stream, const std::string& text) { writeText(stream, text + "\n"); }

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
  // Reached only by a value outside the enumerators, which counts as a failure.
  return 2;
}

}  // namespace

int runFolderCommand(const RunOptions& options) {
  StdoutLog log;
  // When runOperation calls the last argument, the open log line is ended and flushed, so that
  // later lines on standard error do not land in the middle of it.
  const RunSummary run = runOperation(options, log, {}, nullptr, [&log] {
    log.finish();
    flushText(stdout);
  });
  if (run.failure) {
    writeLine(stderr, "talvex-cli: " + *run.failure);
    return 2;
  }
  // Skipped names are only reported: the exit status comes from run.outcome alone, so a run can
  // skip names and still return 0.
  for (const SkippedName& skipped : run.skipped) {
    writeLine(stderr, "talvex-cli: skipped " +
                          entryPath(options.folder, displayName(skipped.name)) + ": " +
                          skipped.why);
  }
  return exitStatus(run.outcome);
}

int checkFolderCommand(const std::string& folder, unsigned jobs) {
  const CheckSummary check = checkOperation(folder, jobs);
  if (check.failure) {
    // Flushed first, so that anything still buffered for standard output comes out before the
    // failure's line.
    flushText(stdout);
    writeLine(stderr, "talvex-cli: " + *check.failure);
    return 2;
  }
  std::string out;
  for (const Finding& finding : check.findings) out += findingLine(folder, finding) + "\n";
  for (const std::string& line : checkClosingLines(check)) out += line + "\n";
  writeText(stdout, out);
  flushText(stdout);
  return checkExitStatus(check);
}

}  // namespace fluency::cli
