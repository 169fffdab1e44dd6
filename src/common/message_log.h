// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "common/diagnostic.h"

namespace fluency {

/// Where a run reports. The window implements it on its text area, the command-line program
/// on standard output; tests record into a string.
class MessageLog {
 public:
  virtual ~MessageLog() = default;
  /// Inserts text and a line end at the insertion point, then brings the end into view.
  virtual void appendLine(std::string_view text) = 0;
  /// Inserts text alone: no line end, no scrolling.
  virtual void appendPlain(std::string_view text) = 0;
};

/// Writes "Working on " and the file name as one line.
void showProgress(MessageLog& log, std::string_view fileName);

/// Writes the diagnostic's line (see diagnosticLine).
void showDiagnostic(MessageLog& log, const Diagnostic& diagnostic);

}  // namespace fluency
