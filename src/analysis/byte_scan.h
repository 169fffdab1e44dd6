// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

// The reader's fast byte scans, each beside a plain version that gives the same answers one
// byte at a time. Tests and a fuzz target compare the two. The word-at-a-time scans take the
// machine's byte order into account (std::endian) and fall back to the plain version on a
// machine that is neither little- nor big-endian; tests run them in both orders.

namespace fluency::scan {

/// True for a byte that may begin a line end: the one-byte ends (0x0A to 0x0D, 0x1C to 0x1E)
/// and the lead bytes of U+0085, U+2028 and U+2029 (0xC2, 0xE2) are all below 0x1F or above
/// 0x7F, and the scans look for those.
constexpr bool mayBeginLineEnd(unsigned char b) { return b < 0x1F || b > 0x7F; }

/// The index of the first byte at or after from that may begin a line end, or text.size().
std::size_t nextLineEndCandidatePlain(std::string_view text, std::size_t from);

/// Eight bytes from p as a machine of the given byte order loads them.
template <std::endian Order>
std::uint64_t loadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (Order != std::endian::native) {
    std::uint64_t swapped = 0;
    for (int k = 0; k < 8; ++k) swapped = (swapped << 8) | ((word >> (8 * k)) & 0xFF);
    word = swapped;
  }
  return word;
}

/// nextLineEndCandidatePlain, eight bytes at a time, as a machine of byte order Order runs it.
template <std::endian Order>
std::size_t nextLineEndCandidateAs(std::string_view text, std::size_t from) {
  if constexpr (Order != std::endian::little && Order != std::endian::big) {
    return nextLineEndCandidatePlain(text, from);
  } else {
    const char* const data = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    while (i + 8 <= n) {
      const std::uint64_t word = loadWord<Order>(data + i);
      // The high bit of each byte below 0x1F or above 0x7F. The subtraction's borrow can also
      // mark a byte above a marked one, never one below it: the lowest marked byte is exact.
      const std::uint64_t flags = ((word - 0x1F1F1F1F1F1F1F1FULL) | word) & 0x8080808080808080ULL;
      if (flags != 0) {
        // The lowest byte of the word is the first in memory on a little-endian machine, the
        // last on a big-endian one; there a mark may be a borrow's, so each byte is checked.
        if constexpr (Order == std::endian::little) {
          return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
        } else {
          for (std::size_t k = static_cast<std::size_t>(std::countl_zero(flags)) / 8; k < 8; ++k) {
            if (mayBeginLineEnd(static_cast<unsigned char>(data[i + k]))) return i + k;
          }
        }
      }
      i += 8;
    }
    return nextLineEndCandidatePlain(text, i);
  }
}

/// nextLineEndCandidatePlain, fast on this machine.
inline std::size_t nextLineEndCandidate(std::string_view text, std::size_t from) {
  return nextLineEndCandidateAs<std::endian::native>(text, from);
}

/// The index of the first byte at or after from that is not ASCII (0x80 or above), or
/// text.size().
std::size_t asciiRunEndPlain(std::string_view text, std::size_t from);

/// asciiRunEndPlain, eight bytes at a time; whether a word holds a byte of 0x80 or above does
/// not depend on the byte order.
inline std::size_t asciiRunEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ULL) break;
    i += 8;
  }
  return asciiRunEndPlain(text, i);
}

/// The index of the first occurrence of marker (at least two bytes) at or after from, or npos.
std::size_t findMarkerPlain(std::string_view text, std::size_t from, std::string_view marker);

/// findMarkerPlain, sixteen places at a time where the machine has SSE2.
std::size_t findMarker(std::string_view text, std::size_t from, std::string_view marker);

/// The fast path of trimming white space (see trimWhiteSpace): when the first and last bytes
/// that are not ASCII white space are ASCII, text without the ASCII white space at its ends;
/// otherwise nullopt, and the code points must be looked at.
std::optional<std::string_view> trimAsciiWhiteSpace(std::string_view text);

}  // namespace fluency::scan
