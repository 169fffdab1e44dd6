// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the slip finder as a check does: the reader keeping every item,
// the measures with their judgements, then the slips. Whatever the bytes, nothing may crash,
// keeping the items must not change what the reader gives, and every slip must name a line of
// the file and say what it is in one line of text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/annotation_slips.h"
#include "analysis/lines.h"
#include "analysis/speech_measures.h"
#include "analysis/text_decoding.h"
#include "analysis/tier_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fluency::TierItems items;
  const auto kept = fluency::readTierText(bytes, "fuzz.TextGrid", &items);
  const auto plain = fluency::readTierText(bytes, "fuzz.TextGrid");
  if (static_cast<bool>(kept) != static_cast<bool>(plain)) std::abort();
  if (!kept && !(kept.failure() == plain.failure())) std::abort();

  fluency::MeasureDetails details;
  std::vector<fluency::Slip> slips;
  if (kept) {
    (void)fluency::computeMeasures(*kept, &details);
    slips = fluency::findSlips(items, &*kept, &details);
  } else {
    slips = fluency::findSlips(items, nullptr, nullptr);
  }

  std::string text = bytes;
  if (!fluency::decodeText(text)) return 0;
  const std::size_t lines = fluency::splitLines(text).size();
  for (const fluency::Slip& slip : slips) {
    if (slip.line == 0 || slip.line > lines) std::abort();
    if (slip.text.empty() || slip.text.find_first_of("\r\n") != std::string::npos) std::abort();
    if (slip.kind == fluency::SlipKind::tierName && kept) std::abort();
  }
  return 0;
}
