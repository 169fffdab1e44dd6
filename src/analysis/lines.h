// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace fluency {

namespace lines_detail {
class Indexer;
}

/// The lines of a decoded text, without their line ends, as views into it: the text is split
/// once, and each line is kept as its length in one byte (longer lines also in a list of their
/// own), with the start of every kStride-th line. A text that is all line ends thus takes
/// about 1.25 bytes a line besides its own bytes, where a view per line took 16. The text must
/// outlive the lines.
///
/// Reading one line walks from the last start kept before it, over at most kStride - 1 lines;
/// a LineCursor reads the lines near the last one it read, and the iterator goes through them
/// in order, without that walk.
class Lines {
 public:
  /// Every kStride-th line's start is kept.
  static constexpr std::size_t kStride = 64;

  Lines() = default;

  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }

  /// The text that was split.
  std::string_view text() const noexcept { return text_; }

  /// Line i (i < size()).
  std::string_view operator[](std::size_t i) const;

  /// The index of the line that holds the text's byte at offset (offset < text().size()); a
  /// byte of a line end belongs to the line that it ends.
  std::size_t lineOf(std::size_t offset) const;

  /// The index of the first line that reads exactly line (shorter than 255 bytes), or size().
  std::size_t find(std::string_view line) const;

  /// The bytes that the lines hold on to, for a caller that decides whether to keep them.
  std::size_t memoryBytes() const noexcept;

  /// Where a walk over the lines stands: the line's index, its start in the text and the
  /// index in the list of long lines of the first one at or after it.
  struct Place {
    std::size_t index = 0;
    std::size_t start = 0;
    std::size_t longAt = 0;
  };

  class const_iterator {
   public:
    // A line is read as a value, as an input iterator's is; the walk is a forward one.
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return lines_->lineAt(place_); }
    const_iterator& operator++() {
      lines_->step(place_);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.place_.index == b.place_.index;
    }
    /// The index of the line it stands at.
    std::size_t index() const noexcept { return place_.index; }

   private:
    friend class Lines;
    const_iterator(const Lines* lines, Place place) : lines_(lines), place_(place) {}
    const Lines* lines_ = nullptr;
    Place place_;
  };

  const_iterator begin() const { return {this, Place{}}; }
  const_iterator end() const { return {this, Place{count_, text_.size(), longLengths_.size()}}; }

 private:
  friend class LineCursor;
  friend class lines_detail::Indexer;

  /// A length byte that stands for a line of kLong bytes or more, whose length is in
  /// longLengths_.
  static constexpr std::uint8_t kLong = 0xFF;

  /// The place of line c * kStride.
  Place checkpoint(std::size_t c) const { return {c * kStride, starts_[c], longsBefore_[c]}; }

  /// The length of the line at place (its index below size()).
  std::size_t lengthAt(const Place& place) const {
    const std::uint8_t length = lengths_[place.index];
    return length != kLong ? length : longLengths_[place.longAt];
  }

  std::string_view lineAt(const Place& place) const {
    return {text_.data() + place.start, lengthAt(place)};
  }

  /// The length of the line end at offset e of the text, which ends a line; 0 at the text's
  /// end.
  std::size_t endLengthAt(std::size_t e) const {
    return e < text_.size() ? endLength(text_.data(), text_.size(), e) : 0;
  }

  /// The length of the line end at offset e (below n) of the text at data, n bytes long.
  static std::size_t endLength(const char* data, std::size_t n, std::size_t e) {
    const auto b = static_cast<unsigned char>(data[e]);
    if (b == '\n') return 1;
    if (b == '\r') return e + 1 < n && data[e + 1] == '\n' ? 2 : 1;
    if (b == 0xC2) return 2;  // U+0085
    if (b == 0xE2) return 3;  // U+2028, U+2029
    return 1;
  }

  /// Moves place to the next line, past the line end that ends its line.
  void step(Place& place) const {
    const std::uint8_t length = lengths_[place.index];
    const std::size_t end = place.start + (length != kLong ? length : longLengths_[place.longAt++]);
    place.start = end + endLengthAt(end);
    ++place.index;
  }

  std::string_view text_;
  // Per line: its length, or kLong; room_ of them allocated and never cleared, so that a
  // part not yet written is never touched.
  std::unique_ptr<std::uint8_t[]> lengths_;
  std::size_t count_ = 0;
  std::size_t room_ = 0;
  std::vector<std::size_t> longLengths_;  // the lengths of the kLong lines, in order
  std::vector<std::size_t> starts_;       // per kStride lines: the first one's start
  std::vector<std::size_t> longsBefore_;  // per kStride lines: the kLong lines before it
};

/// Reads the lines of a Lines in any order: it takes the kStride lines around the one asked
/// for at once, so that reading the lines near the last one read costs no walk. A reader that
/// goes through a file nearly in order reads each line about as fast as from a list of views.
class LineCursor {
 public:
  explicit LineCursor(const Lines& lines) : lines_(&lines) {}

  /// Line i, or the empty text when i is at or past the number of lines: past the end, a test
  /// for a word on a line finds none.
  std::string_view at(std::size_t i) {
    const std::size_t k = i - first_;
    if (k < held_) return views_[k];
    return load(i);
  }

  /// The index of the line that holds the text's byte at offset (offset < the text's size), as
  /// Lines::lineOf; the cursor then holds the lines around it.
  std::size_t lineOf(std::size_t offset);

 private:
  /// Takes the lines of line i's stretch of kStride lines; line i, or the empty text past the
  /// end.
  std::string_view load(std::size_t i);

  const Lines* lines_;
  std::size_t first_ = 0;  // the index of views_[0]
  std::size_t held_ = 0;   // the lines in views_
  std::array<std::string_view, Lines::kStride> views_{};
};

/// Splits UTF-8 text into lines at LF, CR LF, CR, VT, FF, U+001C to U+001E, U+0085, U+2028 and
/// U+2029. An empty line between two line ends is a line; a line end at the very end of the
/// text adds no empty line.
Lines splitLines(std::string_view text);

/// splitLines into lines, whose earlier contents it replaces and whose memory it reuses.
void splitLines(std::string_view text, Lines& lines);

/// The line with index i, or the empty text when i is at or past the number of lines.
std::string_view lineAt(const Lines& lines, std::size_t i);

}  // namespace fluency
