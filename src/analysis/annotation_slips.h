// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"

namespace fluency {

/// The kinds of likely annotation slips: what makes the table count something other than what
/// the annotator most likely meant.
enum class SlipKind {
  tierName,               ///< a tier named like one of the five but for case or white space
  whiteSpace,             ///< white space before or after a label
  pauseWord,              ///< a PAUS label that differs from a PAUS word by case or one letter
  pauseLabel,             ///< a PAUS label with none of the PAUS words
  disfluencyCode,         ///< a DYSF label that differs from a code by case or one letter
  disfluencyLabel,        ///< a DYSF label with none of the codes
  unitLabel,              ///< an ASUN label beginning with e or E, with an unusual rest
  unitWithoutE,           ///< an ASUN label that does not begin with e or E
  sentenceLabel,          ///< a SENT label that is not exactly one of kSentenceLabels
  syllableOutsideSpeech,  ///< a syllable outside every sounding, filled-pause and DM stretch
  pauseStraddlesUnit,     ///< a pause that sticks out of an AS-unit by less than 50 ms
  duplicateTier,          ///< a second tier with one of the five names
  unlabelledTier,         ///< a PAUS tier in which no interval holds a PAUS word
  wordInsideLabel,        ///< a PAUS word or DYSF code inside a longer word of a label
  controlCharacter,       ///< a tab or other control character inside a label
  endNotAfterStart,       ///< an interval that ends before it starts, or an empty one of length 0
  zeroLength,             ///< a labelled interval of length 0
  overlap,                ///< neighbouring intervals of a tier that overlap
  gap,                    ///< neighbouring intervals of a tier with time between them
  outOfOrder,             ///< an item that starts before the item ahead of it in the file
  sameTime,               ///< SYLL points at the same time
  outsideTimeRange,       ///< an item outside its tier's time range, a tier outside the file's
};

/// What the guide, the report and the check say about a kind of slip.
struct SlipKindInfo {
  SlipKind kind;
  std::string_view name;     ///< short name, as lists and summaries show it
  std::string_view example;  ///< a label or case that shows it
  std::string_view advice;   ///< what to do about it
};

/// The advice texts that name the scheme's words, built from its tables.
namespace slipAdvice {
using Text = SchemeText<128>;
inline constexpr Text kTierName =
    Text().append("rename the tier to exactly ").append(kTierNamesText.view());
inline constexpr Text kPauseWord =
    Text().append("write the word exactly: ").append(kPauseWordsText.view());
/// "label the interval with SC, RP, RF or ST, or leave it empty"
constexpr Text labelTheInterval(std::string_view words) {
  return Text().append("label the interval with ").append(words).append(", or leave it empty");
}
inline constexpr Text kPauseLabel = labelTheInterval(kPauseWordsText.view());
inline constexpr Text kDisfluencyCode =
    Text().append("write the code exactly: ").append(kDisfluencyCodesText.view());
inline constexpr Text kDisfluencyLabel = labelTheInterval(kDisfluencyCodesText.view());
inline constexpr Text kUnitLabel =
    Text()
        .append("write e, then ")
        .append({&kErrorFreeMark, 1})
        .append(" (error-free) or ")
        .append({&kWithErrorsMark, 1})
        .append(" (with errors), then at most one digit: the clauses");
inline constexpr Text kSentenceLabel =
    Text().append("label a sentence exactly ").append(kSentenceLabelsText.view());
inline constexpr Text kUnlabelledTier =
    Text().append("label the PAUS intervals with ").append(kPauseWordsText.view());
}  // namespace slipAdvice

inline constexpr std::array<SlipKindInfo, 22> kSlipKinds = {{
    {SlipKind::tierName, "tier name", "a tier named \"Paus\" or \"ASUN \"",
     slipAdvice::kTierName.view()},
    {SlipKind::whiteSpace, "white space", "\"e+2 \", \"S \", \" silent\"",
     "remove the blanks around the label"},
    {SlipKind::pauseWord, "PAUS word", "\"Silent\", \"souding\"", slipAdvice::kPauseWord.view()},
    {SlipKind::pauseLabel, "PAUS label", "\"noise\"", slipAdvice::kPauseLabel.view()},
    {SlipKind::disfluencyCode, "DYSF code", "\"rp\", \"SX\"", slipAdvice::kDisfluencyCode.view()},
    {SlipKind::disfluencyLabel, "DYSF label", "\"hesitation\"",
     slipAdvice::kDisfluencyLabel.view()},
    {SlipKind::unitLabel, "ASUN label", "\"e2\", \"e-12\", \"e+-\"", slipAdvice::kUnitLabel.view()},
    {SlipKind::unitWithoutE, "not an AS-unit", "\"-2\", \"a+1\"",
     "begin the label with " TALVEX_AS_UNIT_INITIALS ", or leave it empty"},
    {SlipKind::sentenceLabel, "SENT label", "\"S.\", \"SS\"", slipAdvice::kSentenceLabel.view()},
    {SlipKind::syllableOutsideSpeech, "syllable outside speech", "a SYLL point in a silent pause",
     "move the point into its sounding stretch, or the "
     "stretch's boundary past it"},
    {SlipKind::pauseStraddlesUnit, "pause across an AS-unit's end",
     "a silent pause ending 20 ms after its AS-unit",
     "align the pause with the AS-unit's boundary"},
    {SlipKind::duplicateTier, "tier named twice", "two tiers named PAUS",
     "rename or remove the tier that a run should not read: a run reads the first"},
    {SlipKind::unlabelledTier, "PAUS tier without words",
     "a PAUS tier whose intervals are all empty", slipAdvice::kUnlabelledTier.view()},
    {SlipKind::wordInsideLabel, "word inside a label", "\"admin\" (holds dm), \"sounding?\"",
     "write the word or code alone; give other labels no word or code inside them"},
    {SlipKind::controlCharacter, "control character", "a tab inside \"sil\\tent\"",
     "remove the tab or other control character from the label"},
    {SlipKind::endNotAfterStart, "end not after start", "xmin = 5, xmax = 2.5",
     "correct the interval's times (swapped?); Praat cannot open such a file"},
    {SlipKind::zeroLength, "labelled interval of length 0", "\"silent\" from 2.5 s to 2.5 s",
     "remove the interval, or give it its real length"},
    {SlipKind::overlap, "overlapping intervals", "one ends at 2.3 s, the next starts at 2.0 s",
     "make each interval start where the one before it ends"},
    {SlipKind::gap, "gap between intervals", "one ends at 2.3 s, the next starts at 2.5 s",
     "make each interval start where the one before it ends"},
    {SlipKind::outOfOrder, "out of order",
     "an interval at 2\xE2\x80\x93"
     "3 s written after one at 3\xE2\x80\x93"
     "4 s",
     "put the items in time order, as Praat saves them"},
    {SlipKind::sameTime, "syllables at the same time", "two SYLL points at 1.5 s",
     "remove the doubled point, or move it to its syllable"},
    {SlipKind::outsideTimeRange, "outside the time range",
     "a PAUS interval ending 5 s after the file's end",
     "correct the item's times, or the end of the tier and of the file"},
}};
static_assert(inEnumOrder(kSlipKinds, &SlipKindInfo::kind), "the slip kinds are in enum order");

/// The entry of kSlipKinds for kind.
const SlipKindInfo& slipKindInfo(SlipKind kind);

/// What looks wrong about an item with a slip of this kind, as the slip's sentence says it
/// ("none of SC, RP, RF, ST"), for the kinds whose sentence holds it; else empty.
std::string slipFault(SlipKind kind);

/// What the report's timeline says of an item it marks with a slip of this kind: the fault and
/// what the table makes of it ("none of SC, RP, RF, ST: not counted"); empty for the kinds the
/// timeline does not mark.
std::string slipMark(SlipKind kind);

/// Neighbouring intervals whose times differ by less than this (seconds) are taken to meet:
/// a difference this small is the rounding of a program that wrote the times.
inline constexpr double kTimeTolerance = 1e-6;

/// A pause that sticks out of an AS-unit by less than this (seconds) is taken for a slip.
inline constexpr double kStraddleLimit = 0.05;

/// The item index of a slip about a whole tier.
inline constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

/// One likely slip in a file.
struct Slip {
  SlipKind kind = SlipKind::syllableOutsideSpeech;
  std::string_view tier;  ///< the tier's name (kTierTable)
  std::size_t item = kNoItem;  ///< the item's index in its tier's list of TierItems
  std::size_t line = 0;   ///< the item's header line, or the tier's name line (from 1)
  double start = 0.0;     ///< the item's times (a syllable: its time twice; a tier: 0)
  double end = 0.0;
  std::string label;  ///< the label as the file holds it; a tier's name for tierName
  std::string text;   ///< what looks wrong and what the table counts instead, one sentence
  double unitStart = 0.0;  ///< pauseStraddlesUnit: the AS-unit
  double unitEnd = 0.0;

  friend bool operator==(const Slip&, const Slip&) = default;
};

/// The likely slips of one file, those about whole tiers first, then the items' in time order.
/// One cause gives one slip: syllables outside speech are told once per stretch that holds
/// them, and a PAUS tier without any PAUS word once for the tier.
/// items is what the reader kept; tiers and details are what the reader and the measures gave,
/// or null where the file failed before them (the slips that need them are then not sought).
std::vector<Slip> findSlips(const TierItems& items, const TierContents* tiers,
                            const MeasureDetails* details);

/// An item that the report's timeline marks as a likely slip, with the mark of its kind
/// (slipMark).
struct SlipMark {
  AnnotationTier tier = AnnotationTier::SYLL;
  std::size_t item = 0;  ///< the item's index in its tier's list of TierItems
  SlipKind kind = SlipKind::syllableOutsideSpeech;

  friend bool operator==(const SlipMark&, const SlipMark&) = default;
};

/// The items of a file that the timeline marks, tier by tier in table order, each tier's in
/// file order: a syllable outside speech, a PAUS label without a PAUS word, a PAUS interval
/// that sticks out of an AS-unit (as slips tells), an ASUN label that makes no AS-unit, a DYSF
/// label without a code. items and details are what the reader and the measures gave; slips is
/// findSlips's list for them.
std::vector<SlipMark> timelineMarks(const TierItems& items, const MeasureDetails& details,
                                    const std::vector<Slip>& slips);

}  // namespace fluency
