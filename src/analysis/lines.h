// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace fluency {

/// The lines of a decoded text, as views into it, without their line ends.
using Lines = std::vector<std::string_view>;

/// Splits UTF-8 text into lines at LF, CR LF, CR, VT, FF, U+001C to U+001E, U+0085, U+2028 and
/// U+2029. An empty line between two line ends is a line; a line end at the very end of the
/// text adds no empty line.
Lines splitLines(std::string_view text);

/// splitLines into lines, whose earlier contents it replaces and whose memory it reuses.
void splitLines(std::string_view text, Lines& lines);

/// The line with index i, or the empty text when i is at or past the number of lines: past the
/// end, a test for a word on a line finds none.
std::string_view lineAt(const Lines& lines, std::size_t i);

}  // namespace fluency
