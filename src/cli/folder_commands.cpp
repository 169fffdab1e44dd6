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
                     unsigned jobs) {
  StdoutLog log;
  const RunSummary run = runOperation({folder, reportPath, jobs}, log, {}, nullptr, [&log] {
    log.finish();
    std::fflush(stdout);
  });
  if (run.failure) {
    writeLine(stderr, "talvex-cli: " + *run.failure);
    return 2;
  }
  for (const SkippedName& skipped : run.skipped) {
    writeLine(stderr,
              "talvex-cli: skipped " + entryPath(folder, skipped.name) + ": " + skipped.why);
  }
  return exitStatus(run.outcome);
}

int checkFolderCommand(const std::string& folder, unsigned jobs) {
  const CheckSummary check = checkOperation(folder, jobs, [](const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& finding : findings) out += findingLine(finding) + "\n";
    writeText(stdout, out);
  });
  if (check.failure) {
    std::fflush(stdout);
    writeLine(stderr, "talvex-cli: " + *check.failure);
    return 2;
  }
  for (const std::string& line : checkClosingLines(check)) writeLine(stdout, line);
  std::fflush(stdout);
  return checkPassed(check) ? 0 : 1;
}

}  // namespace fluency::cli
