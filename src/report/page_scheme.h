// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/annotation_scheme.h"

namespace fluency::report {

// How the timeline data codes each item (timelineJson in run_report.cpp). The page reads these
// layouts from the scheme that schemeJson writes, never from numbers of its own.
namespace itemCode {

/// SYLL: flags of each point.
inline constexpr int kSpoken = 1;     ///< inside a sounding stretch
inline constexpr int kDisfluent = 2;  ///< inside a disfluency
inline constexpr int kInPause = 4;    ///< inside a stretch of a placed category (fp, dm)

/// PAUS: one field of kFieldBits bits per category, at kFieldBits times its line of the
/// category table: 0 where the label lacks the word, else the line of its placement plus 1.
inline constexpr int kFieldBits = 2;
static_assert(kPlacementTable.size() < (1U << kFieldBits), "a placement fits its field");

/// The field of a category with a placement.
constexpr long long pauseField(PauseCategory category, Placement placement) {
  return static_cast<long long>(schemeIndex(placement) + 1)
         << (kFieldBits * schemeIndex(category));
}

/// ASUN: what the label made of the interval.
inline constexpr int kNotUnit = 0;
inline constexpr int kUnit = 1;        ///< an AS-unit with flag N
inline constexpr int kClauseUnit = 2;  ///< an AS-unit with flag Y

/// DYSF: foundBit(DisfluencyCode) for each code on the label. SENT: 1 when counted.
inline constexpr int kSentence = 1;

}  // namespace itemCode

/// The key of the syllables' marks (index and label of each marked point) in a file's data.
inline constexpr std::string_view kSyllableMarksKey = "yl";

/// The key of the likely slips that the timeline marks in a file's data: three numbers for
/// each, its tier's line of the tier table, its item's index among the tier's items in the
/// data, and its kind's line of the slip table.
inline constexpr std::string_view kSlipMarksKey = "s";

/// The report's own column after the measures: each file's count of likely slips, in a group
/// of its own.
inline constexpr std::string_view kSlipColumnTitle = "Likely slips";
inline constexpr std::string_view kSlipGroupName = "slips";

/// The pieces of the page's legend and style sheet that the scheme's tables give: the text of
/// the slot named slot of page.html or page.css ("pauseLegend", "codeClasses", ...), with the
/// scheme's words, category and code classes and their colours; empty for another name.
std::string schemeSlot(std::string_view slot);

/// The annotation scheme as the page's script reads it, one JSON object: the tiers, the PAUS
/// categories and placements, the DYSF codes, the layouts of the item codes, the slip kinds
/// and what the timeline says of a marked item, the measure groups by column. Safe inside an
/// HTML script element.
std::string schemeJson();

}  // namespace fluency::report
