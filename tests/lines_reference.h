// SPDX-License-Identifier: MIT
#pragma once
// The analysis' line splitting with the byte scans' other versions, for the tests and the
// fuzz target that check splitLines against them.

#include <bit>
#include <cstddef>
#include <string_view>

#include "analysis/byte_scan.h"
#include "analysis/lines.h"
#include "analysis/lines_internal.h"

namespace fluency::reference {

/// splitLines one byte at a time: the reference that the fast version is checked against.
inline Lines splitLinesPlain(std::string_view text) {
  Lines lines;
  lines_detail::split(text, lines, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidatePlain(t, i);
  });
  return lines;
}

/// splitLines as a machine of byte order Order runs it (little and big).
template <std::endian Order>
Lines splitLinesAs(std::string_view text) {
  Lines lines;
  lines_detail::split(text, lines, [](std::string_view t, std::size_t i) {
    return scan::nextLineEndCandidateAs<Order>(t, i);
  });
  return lines;
}

}  // namespace fluency::reference
