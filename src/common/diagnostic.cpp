// SPDX-License-Identifier: MIT
#include "common/diagnostic.h"

#include "common/file_access.h"

namespace fluency {

std::string diagnosticLine(const Diagnostic& diagnostic) {
  std::string line = " ";
  if (!diagnostic.file.empty()) {
    // Through displayName a line end within the name shows as \x0A, so the name cannot split the
    // diagnostic over two log lines.
    line += displayName(diagnostic.file);
    if (diagnostic.line != 0) {
      line += ", line ";
      line += std::to_string(diagnostic.line);
    }
    line += ": ";
  }
  line += diagnostic.text;
  return line;
}

}  // namespace fluency
