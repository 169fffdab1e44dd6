// SPDX-License-Identifier: MIT
#pragma once
// The line splitting of lines.cpp with the scan for line-end candidates as a parameter, for
// the analysis and its tests, which split with the scans' other versions as well. Not part of
// the analysis' interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/lines.h"

namespace fluency::lines_detail {

// Bytes that begin a line end in UTF-8: the one-byte ends, and the lead bytes of U+0085
// (C2 85) and U+2028/U+2029 (E2 80 A8/A9). All are among the scans' candidates.
inline constexpr std::array<bool, 256> kMayEndLine = [] {
  std::array<bool, 256> table{};
  for (const std::size_t c : {0x0AU, 0x0BU, 0x0CU, 0x0DU, 0x1CU, 0x1DU, 0x1EU, 0xC2U, 0xE2U}) {
    table[c] = true;
  }
  return table;
}();

/// Calls onLine(start, length) for each line of text in order (its start in the text and its
/// length without the line end), with nextCandidate(text, i) giving the first byte at or after
/// i that may begin a line end.
template <typename NextCandidate, typename OnLine>
void forEachLine(std::string_view text, NextCandidate nextCandidate, OnLine onLine) {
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
    onLine(lineStart, i - lineStart);
    i += endLength;
    lineStart = i;
  }
  if (lineStart < n) onLine(lineStart, n - lineStart);
}

/// Builds a Lines: index(text, lines, nextCandidate) puts the lines of text into lines, split
/// as forEachLine(text, nextCandidate) splits them.
class Indexer {
 public:
  template <typename NextCandidate>
  static void index(std::string_view text, Lines& lines, NextCandidate nextCandidate) {
    Indexer indexer(text, lines);
    // The step taken for every line works on these alone; the rare cases are kept apart.
    std::uint8_t* lengths = lines.lengths_.get();
    std::size_t room = lines.room_;
    std::size_t count = 0;
    forEachLine(text, nextCandidate, [&](std::size_t start, std::size_t length) {
      if ((count & (Lines::kStride - 1)) == 0) indexer.keepStart(start);
      if (count == room) {
        lengths = indexer.makeRoom(count, start);
        room = lines.room_;
      }
      if (length < Lines::kLong) {
        lengths[count] = static_cast<std::uint8_t>(length);
      } else {
        lengths[count] = Lines::kLong;
        indexer.keepLong(length);
      }
      ++count;
    });
    lines.count_ = count;
  }

 private:
  static_assert((Lines::kStride & (Lines::kStride - 1)) == 0);

  Indexer(std::string_view text, Lines& lines);

#ifdef __GNUC__
  [[gnu::noinline]]
#endif
  void keepStart(std::size_t start);
  /// Room for the lengths of count lines and of those from start to the text's end; the new
  /// place of the lengths.
#ifdef __GNUC__
  [[gnu::noinline]]
#endif
  std::uint8_t* makeRoom(std::size_t count, std::size_t start);
#ifdef __GNUC__
  [[gnu::noinline]]
#endif
  void keepLong(std::size_t length);

  Lines& lines_;
  std::size_t size_;  // the text's
};

}  // namespace fluency::lines_detail
