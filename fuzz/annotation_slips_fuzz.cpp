// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through the slip finder as a check does: the reader keeping every item,
// the measures with their judgements, then the slips, and for a file that fails the notes on what
// it is. Whatever the bytes, nothing may crash, keeping the items must not change what the reader
// gives, every slip must name a line of the file and say what it is in one line of text without
// control characters, and the findings must come out the same however they were listed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/annotation_slips.h"
#include "analysis/file_damage.h"
#include "analysis/lines.h"
#include "analysis/speech_measures.h"
#include "analysis/text_decoding.h"
#include "analysis/tier_reader.h"
#include "batch/folder_check.h"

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

  fluency::FileCheck check;
  if (!kept) {
    check.failure = kept.failure();
    check.notes = fluency::damageNotes(bytes, kept.failure());
    for (const std::string& note : check.notes) {
      if (note.empty() || note.find_first_of("\r\n") != std::string::npos) std::abort();
    }
  }
  check.slips = slips;
  // The findings of a file, sorted as a folder's are, come out the same from any order.
  std::vector<fluency::Finding> findings = fluency::fileFindings("a.TextGrid", check);
  std::vector<fluency::Finding> reversed(findings.rbegin(), findings.rend());
  std::vector<fluency::Finding> other = fluency::fileFindings("b.TextGrid", check);
  findings.insert(findings.end(), other.begin(), other.end());
  reversed.insert(reversed.begin(), other.rbegin(), other.rend());
  fluency::sortFindings(findings);
  fluency::sortFindings(reversed);
  if (findings.size() != reversed.size()) std::abort();
  for (std::size_t i = 0; i < findings.size(); ++i) {
    // Warnings at one line may come in either order; their places must agree.
    if (findings[i].file != reversed[i].file || findings[i].line != reversed[i].line ||
        findings[i].level != reversed[i].level) {
      std::abort();
    }
  }

  std::string text = bytes;
  if (!fluency::decodeText(text)) return 0;
  const std::size_t lines = fluency::splitLines(text).size();
  for (const fluency::Slip& slip : slips) {
    if (slip.line == 0 || slip.line > lines) std::abort();
    if (slip.text.empty()) std::abort();
    for (const char c : slip.text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    if (slip.kind == fluency::SlipKind::tierName && kept) std::abort();
  }
  return 0;
}
