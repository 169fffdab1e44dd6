// SPDX-License-Identifier: MIT
#include "common/message_log.h"

#include <string>

#include "common/file_access.h"

namespace fluency {

// Turns a file name or a diagnostic into one finished line of text and hands it to the log, which
// adds the line end itself.
void showProgress(MessageLog& log, std::string_view fileName) {
  std::string line = "Working on ";
  line += displayName(fileName);
  log.appendLine(line);
}

void showDiagnostic(MessageLog& log, const Diagnostic& diagnostic) {
  log.appendLine(diagnosticLine(diagnostic));
}

}  // namespace fluency
