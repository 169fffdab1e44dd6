// SPDX-License-Identifier: MIT
#include "analysis/lines.h"

#include <algorithm>
#include <cstring>

#include "analysis/byte_scan.h"
#include "analysis/lines_internal.h"

namespace fluency {

std::string_view Lines::operator[](std::size_t i) const {
  Place place = checkpoint(i / kStride);
  while (place.index < i) step(place);
  return lineAt(place);
}

std::size_t Lines::lineOf(std::size_t offset) const { return LineCursor(*this).lineOf(offset); }

std::size_t Lines::find(std::string_view line) const {
  // Only a line of the same length can read so: the length bytes are sought first.
  const std::uint8_t* const lengths = lengths_.get();
  const std::size_t n = count_;
  const auto length = static_cast<unsigned char>(line.size());
  for (std::size_t i = 0; i < n; ++i) {
    const void* const at = std::memchr(lengths + i, length, n - i);
    if (at == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - lengths);
    if ((*this)[i] == line) return i;
  }
  return n;
}

std::size_t Lines::memoryBytes() const noexcept {
  return room_ + longLengths_.capacity() * sizeof(std::size_t) +
         (starts_.capacity() + longsBefore_.capacity()) * sizeof(std::size_t);
}

std::string_view LineCursor::load(std::size_t i) {
  const Lines& lines = *lines_;
  if (i >= lines.size()) return {};
  const Lines::Place place = lines.checkpoint(i / Lines::kStride);
  first_ = place.index;
  held_ = std::min(Lines::kStride, lines.size() - first_);
  // Everything in locals: the views written here could otherwise alias the lists read.
  const std::uint8_t* const lengths = lines.lengths_.get() + first_;
  const std::size_t* longLength = lines.longLengths_.data() + place.longAt;
  const char* const text = lines.text_.data();
  const std::size_t n = lines.text_.size();
  const std::size_t held = held_;
  std::string_view* const views = views_.data();
  std::size_t start = place.start;
  for (std::size_t k = 0; k < held; ++k) {
    const std::uint8_t byte = lengths[k];
    const std::size_t length = byte != Lines::kLong ? byte : *longLength++;
    views[k] = std::string_view(text + start, length);
    start += length;
    // The line end after it (none after the last line of a text without a final one).
    if (start < n) {
      const char end = text[start];
      start += end == '\n' ? 1 : Lines::endLength(text, n, start);
    }
  }
  return views_[i - first_];
}

std::size_t LineCursor::lineOf(std::size_t offset) {
  // The stretch of the last kept start at or before offset holds it: the last of its lines
  // that starts at or before offset.
  const std::vector<std::size_t>& starts = lines_->starts_;
  const auto stretch =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                               starts.begin()) -
      1;
  if (held_ == 0 || first_ != stretch * Lines::kStride) load(stretch * Lines::kStride);
  const char* const p = lines_->text_.data() + offset;
  const auto after =
      std::upper_bound(views_.begin(), views_.begin() + static_cast<std::ptrdiff_t>(held_), p,
                       [](const char* q, std::string_view line) { return q < line.data(); });
  return first_ + static_cast<std::size_t>(after - views_.begin()) - 1;
}

namespace lines_detail {

Indexer::Indexer(std::string_view text, Lines& lines) : lines_(lines), size_(text.size()) {
  lines.text_ = text;
  lines.count_ = 0;
  lines.longLengths_.clear();
  lines.starts_.clear();
  lines.longsBefore_.clear();
  // Typical lines are over 16 bytes. A text with more lines gets room once for as many lines
  // as it has bytes left, one each at most (makeRoom): the lengths are then moved once, and
  // the room beyond them is never touched.
  const std::size_t guess = size_ / 16 + 1;
  if (lines.room_ < guess) {
    lines.lengths_.reset(new std::uint8_t[guess]);
    lines.room_ = guess;
  }
  lines.starts_.reserve(guess / Lines::kStride + 1);
  lines.longsBefore_.reserve(guess / Lines::kStride + 1);
}

void Indexer::keepStart(std::size_t start) {
  if (lines_.starts_.size() == lines_.starts_.capacity()) {
    const std::size_t most = lines_.starts_.size() + (size_ - start) / Lines::kStride + 1;
    lines_.starts_.reserve(most);
    lines_.longsBefore_.reserve(most);
  }
  lines_.starts_.push_back(start);
  lines_.longsBefore_.push_back(lines_.longLengths_.size());
}

std::uint8_t* Indexer::makeRoom(std::size_t count, std::size_t start) {
  const std::size_t room = count + (size_ - start);
  std::unique_ptr<std::uint8_t[]> lengths(new std::uint8_t[room]);
  std::copy_n(lines_.lengths_.get(), count, lengths.get());
  lines_.lengths_ = std::move(lengths);
  lines_.room_ = room;
  return lines_.lengths_.get();
}

void Indexer::keepLong(std::size_t length) { lines_.longLengths_.push_back(length); }

}  // namespace lines_detail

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
