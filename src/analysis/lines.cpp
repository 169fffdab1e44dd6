// SPDX-License-Identifier: MIT
#include "analysis/lines.h"

#include "analysis/byte_scan.h"
#include "analysis/lines_internal.h"

#include "common/diagnostic.h"

namespace fluency {

// Each scan is handed over as a lambda of its own type, not as a function pointer, so that
// it is compiled into its split rather than called once per line.

void splitLines(std::string_view text, Lines& lines) {
  lines_detail::split(text, lines, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidate(t, i);
  });
}

Lines splitLines(std::string_view text) {
  Lines lines;
  splitLines(text, lines);
  return lines;
}

std::string_view lineAt(const Lines& lines, std::size_t i) {
  return i < lines.size() ? lines[i] : std::string_view();
}

}  // namespace fluency
