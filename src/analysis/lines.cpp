// SPDX-License-Identifier: MIT
#include "analysis/lines.h"

#include <algorithm>

#include "analysis/byte_scan.h"
#include "analysis/lines_internal.h"

namespace fluency {

std::string_view Lines::operator[](std::size_t i) const {
  Place place = checkpoint(i / kStride);
  walkTo(place, i);
  return lineAt(place);
}

std::size_t Lines::lineOf(std::size_t offset) const {
  // The last kept start at or before offset, then the lines after it up to the one that
  // holds it.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  Place place = checkpoint(static_cast<std::size_t>(after - starts_.begin()) - 1);
  for (;;) {
    Place next = place;
    if (next.index + 1 >= size()) return next.index;
    step(next);
    if (next.start > offset) return place.index;
    place = next;
  }
}

std::size_t Lines::memoryBytes() const noexcept {
  return lengths_.capacity() + longLengths_.capacity() * sizeof(std::size_t) +
         (starts_.capacity() + longsBefore_.capacity()) * sizeof(std::size_t);
}

// The scan is handed over as a lambda of its own type, not as a function pointer, so that it
// is compiled into the split rather than called once per line.

void splitLines(std::string_view text, Lines& lines) {
  lines_detail::Indexer::index(text, lines, [](std::string_view t, std::size_t i) {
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
