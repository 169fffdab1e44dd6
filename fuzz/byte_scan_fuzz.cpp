// SPDX-License-Identifier: MIT
// Compares the reader's fast byte scans with their plain versions on arbitrary bytes, the
// word-at-a-time ones in both byte orders: any difference aborts.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "analysis/byte_scan.h"
#include "analysis/lines.h"
#include "analysis/text_decoding.h"
#include "lines_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace reference = fluency::reference;
  const std::vector<std::string_view> plain = reference::splitLinesPlain(text);
  if (!reference::readsAs(fluency::splitLines(text), plain)) std::abort();
  if (!reference::readsAs(reference::splitLinesAs<std::endian::big>(text), plain)) std::abort();
  if (!reference::readsAs(reference::splitLinesAs<std::endian::little>(text), plain)) std::abort();

  // Every start for short inputs, a few for long ones.
  const std::size_t step = size < 256 ? 1 : size / 64;
  for (std::size_t from = 0; from <= size; from += step) {
    namespace scan = fluency::scan;
    const std::size_t candidate = scan::nextLineEndCandidatePlain(text, from);
    if (scan::nextLineEndCandidateAs<std::endian::big>(text, from) != candidate) std::abort();
    if (scan::nextLineEndCandidateAs<std::endian::little>(text, from) != candidate) std::abort();
    if (scan::asciiRunEnd(text, from) != scan::asciiRunEndPlain(text, from)) std::abort();
    for (const std::string_view marker : {"name = \"", "\"S\"", "\r\n"}) {
      if (scan::findMarker(text, from, marker) != scan::findMarkerPlain(text, from, marker)) {
        std::abort();
      }
    }
  }
  if (fluency::isValidUtf8(text)) {
    for (const std::string_view& line : plain) {
      if (fluency::trimWhiteSpace(line) != fluency::trimWhiteSpacePlain(line)) std::abort();
    }
  }
  return 0;
}
