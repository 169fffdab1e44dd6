// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/annotation_scheme.h"
#include "analysis/lines.h"
#include "common/diagnostic.h"

namespace fluency {

/// A stretch of time in seconds; both ends count as inside.
struct Interval {
  double start = 0.0;
  double end = 0.0;
};

struct PauseEntry {
  double start = 0.0;
  double end = 0.0;
  PauseCategory category = PauseCategory::sounding;
};

struct AsUnit {
  double start = 0.0;
  double end = 0.0;
  bool isClauseUnit = false;  ///< the label is longer than one character (flag Y)
};

/// The contents of one data file's five tiers, all lists in file order.
struct TierContents {
  std::vector<double> SYLL;      ///< syllable times
  std::vector<PauseEntry> PAUS;  ///< one entry per category word found on an interval's label
  std::vector<AsUnit> ASUN;      ///< AS-units: labels that begin with e or E (beginsAsUnit)
  std::vector<Interval> DYSF;    ///< one entry per disfluency code found, over all four codes
  /// Per code, in the order of the code table: the intervals whose label holds it.
  std::array<std::vector<Interval>, kDisfluencyCodeCount> coded;
  std::int64_t correct_ASunit_count = 0;    ///< non-empty ASUN labels holding "-"
  std::int64_t incorrect_ASunit_count = 0;  ///< non-empty ASUN labels holding "+"
  std::int64_t clause_ASunit_count = 0;     ///< non-empty ASUN labels longer than one character
  std::int64_t clause_count = 0;            ///< sum of the final digits of ASUN labels
  bool calculate_complexity = false;        ///< some non-empty ASUN label ends in a digit
  std::int64_t SENT_count = 0;              ///< SENT intervals labelled S or s

  /// The intervals whose label holds code.
  const std::vector<Interval>& codedAs(DisfluencyCode code) const {
    return coded[schemeIndex(code)];
  }
};

/// One item of a tier as the file holds it, and what the reader decided about it, for showing
/// the annotation beside its measures. The item's index in its tier is its place in the list.
struct LabelledItem {
  std::size_t line = 0;   ///< the line of the item's header in the file (from 1)
  double start = 0.0;     ///< for a point, its time
  double end = 0.0;       ///< for a point, its time
  std::string label;      ///< the text between the first pair of double quotes of the text line
  bool timesRead = true;  ///< false where the analysis does not read the times (SENT)
  /// PAUS: foundBit(PauseCategory) for each category word on the text line; DYSF:
  /// foundBit(DisfluencyCode) for each code. One entry (PAUS) or list entry (DYSF) per bit.
  std::uint8_t found = 0;
  /// PAUS: the index in TierContents::PAUS of the item's first entry; the others follow it.
  std::size_t firstEntry = 0;
  bool counted = false;       ///< ASUN: an AS-unit (in the ASUN list); SENT: counted as a sentence
  bool isClauseUnit = false;  ///< ASUN: a non-empty label longer than one character (flag Y)
  bool errorFree = false;     ///< ASUN: the label holds "-" (counted as error-free)
  bool withErrors = false;    ///< ASUN: the label holds "+" (counted as with errors)
  int clauses = -1;           ///< ASUN: the value of the label's final digit; -1 for none
};

/// What the reader makes of an ASUN label (the text between the quotes of its text line): the
/// decisions that LabelledItem records for an ASUN item, and that the table counts.
struct UnitLabelReading {
  bool asUnit = false;        ///< an AS-unit: the label begins with e or E (beginsAsUnit)
  bool isClauseUnit = false;  ///< a non-empty label longer than one character (flag Y)
  bool errorFree = false;     ///< the label holds kErrorFreeMark
  bool withErrors = false;    ///< the label holds kWithErrorsMark
  int clauses = -1;           ///< the value of the label's final digit; -1 for none
};

/// The reader's decisions on an ASUN label; all false (and no digit) for an empty one.
UnitLabelReading readUnitLabel(std::string_view label);

/// The PAUS category words that text holds: foundBit(PauseCategory) for each.
std::uint8_t pauseWordsIn(std::string_view text);

/// The DYSF codes that text holds: foundBit(DisfluencyCode) for each.
std::uint8_t disfluencyCodesIn(std::string_view text);

/// True when a SENT item's text line counts it as a sentence: it holds one of kSentenceLabels
/// between double quotes.
bool countsAsSentence(std::string_view textLine);

/// A tier name line of the file: the name between the double quotes of `name = "..."`.
struct NamedTier {
  std::string name;
  std::size_t line = 0;  ///< from 1
};

/// Every item of the five tiers, in file order, with its label and the reader's decisions:
/// what the analysis saw.
struct TierItems {
  /// Every tier name line of the file that names one of the five tiers but for case and white
  /// space around it, in file order, up to a line that reads exactly "***" (where the search
  /// for the tiers ends). Filled even when the file fails.
  std::vector<NamedTier> names;
  /// The first tier name line of the file, whatever its name (from 1); 0 for none.
  std::size_t firstNameLine = 0;
  /// The name line (from 1) of each of the five tiers as the reader uses it, in the order of
  /// the tier table; 0 where the tier was not found.
  std::array<std::size_t, kTierTable.size()> tierLines{};
  /// Each of the five tiers' own time range (the xmin and xmax lines below its name), where
  /// the tier was found and both read as numbers; in the order of the tier table.
  std::array<std::optional<Interval>, kTierTable.size()> tierRanges{};
  /// The file's time range (its xmin and xmax lines ahead of the first tier), where both read
  /// as numbers.
  std::optional<Interval> fileRange;
  std::vector<LabelledItem> SYLL;
  std::vector<LabelledItem> PAUS;
  std::vector<LabelledItem> ASUN;
  std::vector<LabelledItem> DYSF;
  std::vector<LabelledItem> SENT;

  /// The items of one tier, for code that goes over the tiers by the tier table.
  std::vector<LabelledItem>& of(AnnotationTier tier) { return listOf(*this, tier); }
  const std::vector<LabelledItem>& of(AnnotationTier tier) const { return listOf(*this, tier); }

 private:
  template <typename Items>
  static auto listOf(Items& items, AnnotationTier tier) -> decltype((items.SYLL)) {
    switch (tier) {
      case AnnotationTier::SYLL:
        return items.SYLL;
      case AnnotationTier::PAUS:
        return items.PAUS;
      case AnnotationTier::ASUN:
        return items.ASUN;
      case AnnotationTier::DYSF:
        return items.DYSF;
      case AnnotationTier::SENT:
        break;
    }
    return items.SENT;
  }
};

/// Reads the five tiers from the bytes of one data file named fileName (the name shown in
/// diagnostics). Returns the tiers, or the one diagnostic of why they could not be read.
/// When items is given, it also receives every item of the five tiers.
Result<TierContents> readTierText(std::string bytes, std::string_view fileName,
                                  TierItems* items = nullptr);

/// Reads the data file at path whole and then its five tiers, as readTierText does; a
/// file that cannot be read gives its diagnostic.
Result<TierContents> readTiers(const std::string& path, TierItems* items = nullptr);

}  // namespace fluency
