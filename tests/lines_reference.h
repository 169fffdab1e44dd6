// SPDX-License-Identifier: MIT
#pragma once
// The analysis' line splitting with the byte scans' other versions, and a plain list of views
// to hold its lines against, for the tests and the fuzz target that check splitLines.

#include <bit>
#include <cstddef>
#include <string_view>
#include <vector>

#include "analysis/byte_scan.h"
#include "analysis/lines.h"
#include "analysis/lines_internal.h"

namespace fluency::reference {

/// The lines one byte at a time, each as a view into text: the reference that the fast
/// splitting and the index of lines are checked against.
inline std::vector<std::string_view> splitLinesPlain(std::string_view text) {
  std::vector<std::string_view> lines;
  lines_detail::forEachLine(
      text, [](std::string_view t, std::size_t i) { return scan::nextLineEndCandidatePlain(t, i); },
      [&](std::size_t start, std::size_t length) { lines.push_back(text.substr(start, length)); });
  return lines;
}

/// splitLines as a machine of byte order Order runs it (little and big).
template <std::endian Order>
Lines splitLinesAs(std::string_view text) {
  Lines lines;
  lines_detail::Indexer::index(text, lines, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidateAs<Order>(t, i);
  });
  return lines;
}

/// The same view: the same bytes of the same text, not only equal contents.
inline bool sameView(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

/// True when lines holds exactly the views expected, however they are read: in order, by
/// index, through a cursor in order, backwards and in long jumps, and by the line of each byte.
inline bool readsAs(const Lines& lines, const std::vector<std::string_view>& expected) {
  const std::size_t n = expected.size();
  if (lines.size() != n || lines.empty() != expected.empty()) return false;
  std::size_t k = 0;
  for (auto at = lines.begin(); at != lines.end(); ++at, ++k) {
    if (k >= n || at.index() != k || !sameView(*at, expected[k])) return false;
  }
  if (k != n) return false;
  LineCursor inOrder(lines);
  LineCursor backwards(lines);
  LineCursor jumping(lines);
  for (std::size_t i = 0; i < n; ++i) {
    if (!sameView(lines[i], expected[i]) || !sameView(lineAt(lines, i), expected[i])) return false;
    if (!sameView(inOrder.at(i), expected[i])) return false;
    if (!sameView(backwards.at(n - 1 - i), expected[n - 1 - i])) return false;
    // Steps of 97 lines, which cross the kept starts both ways.
    const std::size_t j = (i * 97) % n;
    if (!sameView(jumping.at(j), expected[j])) return false;
  }
  if (!inOrder.at(n).empty() || !lineAt(lines, n + 5).empty()) return false;
  const std::string_view text = lines.text();
  for (std::size_t i = 0; i < n; ++i) {
    const auto start = static_cast<std::size_t>(expected[i].data() - text.data());
    const std::size_t next =
        i + 1 < n ? static_cast<std::size_t>(expected[i + 1].data() - text.data()) : text.size();
    for (std::size_t offset = start; offset < next; ++offset) {
      if (lines.lineOf(offset) != i) return false;
    }
  }
  return true;
}

}  // namespace fluency::reference
