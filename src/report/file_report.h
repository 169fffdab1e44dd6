// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/annotation_slips.h"
#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/batch_run.h"

namespace fluency::report {

/// One PAUS entry of an interval as the measures counted it.
struct CountedPause {
  PauseCategory category = PauseCategory::sounding;
  Placement placement = Placement::betweenUnits;  ///< betweenUnits where not placed (sounding)
};

/// A PAUS interval with the entries that its label gave, in the reader's word order.
struct PauseItem {
  double start = 0.0;
  double end = 0.0;
  std::string label;
  std::vector<CountedPause> counted;  ///< empty: no category word, the interval adds nothing
};

/// An ASUN interval: an AS-unit when its label begins with e or E (beginsAsUnit).
struct UnitItem {
  double start = 0.0;
  double end = 0.0;
  std::string label;
  bool asUnit = false;
  bool isClauseUnit = false;  ///< flag Y: the label is longer than one character
};

/// A DYSF interval with the codes the reader found on it (foundBit(DisfluencyCode)).
struct DisfluencyItem {
  double start = 0.0;
  double end = 0.0;
  std::string label;
  std::uint8_t codes = 0;
};

/// A SENT interval; its times are shown only where they read as numbers.
struct SentenceItem {
  double start = 0.0;
  double end = 0.0;
  std::string label;
  bool timesRead = true;
  bool counted = false;  ///< counted as a sentence by the reader
};

/// A SYLL point and how it was judged.
struct SyllableItem {
  double time = 0.0;
  std::string label;
  bool spoken = false;     ///< inside a sounding stretch: counted as a syllable
  bool disfluent = false;  ///< inside a disfluency: not effective
  bool inPause = false;    ///< inside a filled-pause or DM stretch
};

/// What the report shows of one analysed file.
struct FileReport {
  std::string name;                 ///< valid UTF-8
  std::vector<std::string> values;  ///< the 64 value texts, as in the table
  std::vector<SyllableItem> syllables;
  std::vector<PauseItem> pauses;
  std::vector<UnitItem> units;
  std::vector<DisfluencyItem> disfluencies;
  std::vector<SentenceItem> sentences;
  std::vector<Slip> slips;  ///< in time order
  std::vector<SlipMark> marks;  ///< the items the timeline marks as likely slips
};

/// Labels of at most this many bytes go into the page's data whole.
inline constexpr std::size_t kPageLabelBytes = 200;

/// A longer label is given by its first bytes, at most this many and never part of a
/// character, so that the cut form stays within the 200 characters that the page shows of a
/// label.
inline constexpr std::size_t kPageLabelHeadBytes = 160;

/// A label as the page's data holds it: valid UTF-8 (validUtf8), and a label of more than
/// kPageLabelBytes cut to its first bytes, then "…" and its whole length:
/// "e+2xx… (104857600 bytes in all)". A label of 100 MB is not repeated in the page.
std::string pageLabel(std::string_view label);

/// The report's view of one file, from what the analysis saw and judged.
FileReport describeFile(const FileAnalysis& analysis);

}  // namespace fluency::report
