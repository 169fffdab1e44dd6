// SPDX-License-Identifier: MIT
#include "analysis/byte_scan.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace fluency::scan {

std::size_t nextLineEndCandidatePlain(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && !mayBeginLineEnd(static_cast<unsigned char>(text[i]))) ++i;
  return i < text.size() ? i : text.size();
}

std::size_t asciiRunEndPlain(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i < text.size() ? i : text.size();
}

std::size_t findMarkerPlain(std::string_view text, std::size_t from, std::string_view marker) {
  return text.find(marker, from);
}

std::size_t findMarker(std::string_view text, std::size_t from, std::string_view marker) {
  if (from > text.size()) return std::string_view::npos;
#ifdef __SSE2__
  // Sixteen places are tested at a time for the marker's first and last byte together, and only
  // those places are compared whole: in a TextGrid the pair is rare, while either byte alone is
  // everywhere. SSE2 machines are little-endian, and the mask's bit k is place k whatever.
  const std::size_t m = marker.size();
  const char* const data = text.data();
  const __m128i first = _mm_set1_epi8(marker.front());
  const __m128i last = _mm_set1_epi8(marker.back());
  std::size_t i = from;
  while (m >= 2 && text.size() - i >= 16 + m - 1) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const auto k = static_cast<std::size_t>(std::countr_zero(mask));
      if (std::memcmp(data + i + k + 1, marker.data() + 1, m - 2) == 0) return i + k;
      mask &= mask - 1;
    }
    i += 16;
  }
  return findMarkerPlain(text, i, marker);
#else
  return findMarkerPlain(text, from, marker);
#endif
}

std::optional<std::string_view> trimAsciiWhiteSpace(std::string_view text) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto asciiWhite = [](unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); };
  std::size_t b = 0;
  while (b < text.size() && asciiWhite(byteAt(b))) ++b;
  std::size_t e = text.size();
  while (e > b && asciiWhite(byteAt(e - 1))) --e;
  // Where the kept ends are ASCII, no white space of more than one byte can lie beyond them.
  if ((b < e && byteAt(b) >= 0x80) || (e > b && byteAt(e - 1) >= 0x80)) return std::nullopt;
  return text.substr(b, e - b);
}

}  // namespace fluency::scan
