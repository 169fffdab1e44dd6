// SPDX-License-Identifier: MIT
#include "analysis/lines.h"

#include <array>
#include <cstdint>

#include "analysis/byte_scan.h"

#include "common/diagnostic.h"

namespace fluency {

namespace {

// Bytes that begin a line end in UTF-8: the one-byte ends, and the lead bytes of U+0085
// (C2 85) and U+2028/U+2029 (E2 80 A8/A9). All are among the scans' candidates.
constexpr std::array<bool, 256> kMayEndLine = [] {
  std::array<bool, 256> table{};
  for (const std::size_t c : {0x0AU, 0x0BU, 0x0CU, 0x0DU, 0x1CU, 0x1DU, 0x1EU, 0xC2U, 0xE2U}) {
    table[c] = true;
  }
  return table;
}();

/// Puts the lines of text into lines, with nextCandidate(text, i) giving the first byte at or
/// after i that may begin a line end.
template <typename NextCandidate>
void split(std::string_view text, Lines& lines, NextCandidate nextCandidate) {
  lines.clear();
  lines.reserve(text.size() / 24 + 1);
  const char* const data = text.data();
  const std::size_t n = text.size();
  std::size_t lineStart = 0;
  std::size_t i = 0;
  while (i < n) {
    i = nextCandidate(text, i);
    if (i >= n) break;
    const auto b = static_cast<std::uint8_t>(data[i]);
    if (!kMayEndLine[b]) {
      ++i;
      continue;
    }
    std::size_t endLength = 0;
    if (b == 0xC2) {
      if (i + 1 < n && static_cast<std::uint8_t>(data[i + 1]) == 0x85) endLength = 2;
    } else if (b == 0xE2) {
      if (i + 2 < n && static_cast<std::uint8_t>(data[i + 1]) == 0x80) {
        const auto third = static_cast<std::uint8_t>(data[i + 2]);
        if (third == 0xA8 || third == 0xA9) endLength = 3;
      }
    } else if (b == 0x0D && i + 1 < n && data[i + 1] == '\n') {
      endLength = 2;
    } else {
      endLength = 1;
    }
    if (endLength == 0) {
      ++i;
      continue;
    }
    lines.emplace_back(data + lineStart, i - lineStart);
    i += endLength;
    lineStart = i;
  }
  if (lineStart < n) lines.emplace_back(data + lineStart, n - lineStart);
}

/// split into a vector of its own.
template <typename NextCandidate>
Lines splitAnew(std::string_view text, NextCandidate nextCandidate) {
  Lines lines;
  split(text, lines, nextCandidate);
  return lines;
}

}  // namespace

// Each scan is handed over as a lambda of its own type, not as a function pointer, so that
// it is compiled into its split rather than called once per line.

void splitLines(std::string_view text, Lines& lines) {
  split(text, lines, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidate(t, i);
  });
}

Lines splitLines(std::string_view text) {
  Lines lines;
  splitLines(text, lines);
  return lines;
}

Lines splitLinesPlain(std::string_view text) {
  return splitAnew(text, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidatePlain(t, i);
  });
}

template <std::endian Order>
Lines splitLinesAs(std::string_view text) {
  return splitAnew(text, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidateAs<Order>(t, i);
  });
}
template Lines splitLinesAs<std::endian::little>(std::string_view);
template Lines splitLinesAs<std::endian::big>(std::string_view);

std::string_view lineAt(const Lines& lines, std::size_t i) {
  return i < lines.size() ? lines[i] : std::string_view();
}

}  // namespace fluency
