// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/measure_value.h"

namespace fluency {

// The 64 measures in table order, one line each: the number (the column's place in
// measures.csv, the number in its title and in the user guide), the name under which the
// code computes it and tests read it, the column title, the kind of value, and the group the
// report shows it in. Search for a
// name to find where its value is computed (computeMeasures).
//
// Kinds: integer; real; realFromZero, a sum that stays the integer 0 while nothing is added;
// realFromZeroPoint, a sum that starts from the real 0.0; realOrIntegerZero, a quotient or
// the integer 0; realOrNotAvailable, a quotient or "N/A". A quotient whose denominator is 0
// is "N/A" whatever its kind.
#define TALVEX_MEASURES(X) \
  X(1, total_response_time, "1. total response time", real, fluency) \
  X(2, speech_time, "2. speech time", realFromZero, fluency) \
  X(3, moras, "3. total number of syllables", integer, fluency) \
  X(4, ASunit_count, "4. number of AS-Units", integer, complexity) \
  X(5, correct_ASunit_count, "5. number of error-free AS-Units", integer, accuracy) \
  X(6, incorrect_ASunit_count, "6. number of AS-units with errors", integer, accuracy) \
  X(7, correct_ASunit_rate, "7. error-free AS-unit ratio", real, accuracy) \
  X(8, SENT_count, "8. number of sentences", integer, complexity) \
  X(9, clause_count, "9. clause count", integer, complexity) \
  X(10, syntactic_complexity, "10. syntactic complexity", realOrIntegerZero, complexity) \
  X(11, unfilled_pause_count, "11. silent pause count", integer, pauses) \
  X(12, total_unfilled_pause_time, "12. silent pause time", realFromZero, pauses) \
  X(13, filled_pause_count, "13. filled pause count", integer, pauses) \
  X(14, total_filled_pause_time, "14. filled pause time", realFromZero, pauses) \
  X(15, unfilled_pause_count_within_AS, "15. silent pause count within AS", integer, pauses) \
  X(16, total_unfilled_pause_time_within_AS, \
    "16. silent pause time within AS", realFromZeroPoint, pauses) \
  X(17, unfilled_pause_count_between_AS, "17. silent pause count between AS", integer, pauses) \
  X(18, total_unfilled_pause_time_between_AS, \
    "18. silent pause time between AS", realFromZeroPoint, pauses) \
  X(19, filled_pause_count_within_AS, "19. filled pause count within AS", integer, pauses) \
  X(20, total_filled_pause_time_within_AS, \
    "20. filled pause time within AS", realFromZeroPoint, pauses) \
  X(21, filled_pause_count_between_AS, "21. filled pause count between AS", integer, pauses) \
  X(22, total_filled_pause_time_between_AS, \
    "22. filled pause time between AS", realFromZeroPoint, pauses) \
  X(23, speech_rate, "23. speech rate", real, fluency) \
  X(24, articulation_rate, "24. articulation rate", real, fluency) \
  X(25, mean_run_length, "25. mean run length", realOrNotAvailable, fluency) \
  X(26, silent_pause_ratio, "26. silent pause ratio", real, pauses) \
  X(27, phonation_time_ratio, "27. phonation time ratio", real, fluency) \
  X(28, silent_and_filled_pause_ratio, "28. silent and filled pause ratio", real, pauses) \
  X(29, silent_pause_ratio_within_AS, "29. silent pause ratio within AS", real, pauses) \
  X(30, silent_and_filled_pause_ratio_within_AS, \
    "30. silent and filled pause ratio within AS", real, pauses) \
  X(31, ratio_of_silent_pause_time_between_AS_to_total_response_time, \
    "31. ratio of silent pause time between AS to total response time", real, pauses) \
  X(32, ratio_of_silent_and_filled_pause_time_between_AS_to_total_response_time, \
    "32. ratio of silent and filled pause time between AS to total response time", real, pauses) \
  X(33, RP_count, "33. repeat count", integer, disfluencies) \
  X(34, RF_count, "34. reformulation count", integer, disfluencies) \
  X(35, ST_count, "35. stutter count", integer, disfluencies) \
  X(36, SC_count, "36. self-correction count", integer, disfluencies) \
  X(37, RP_time, "37. repeat time", realFromZeroPoint, disfluencies) \
  X(38, RF_time, "38. reformulation time", realFromZeroPoint, disfluencies) \
  X(39, ST_time, "39. stutter time", realFromZeroPoint, disfluencies) \
  X(40, SC_time, "40. self-correction time", realFromZeroPoint, disfluencies) \
  X(41, DYSF_time, "41. DYSF time", real, disfluencies) \
  X(42, RP_ratio, "42. repeat ratio", real, disfluencies) \
  X(43, RF_ratio, "43. reformulation ratio", real, disfluencies) \
  X(44, ST_ratio, "44. stutter ratio", real, disfluencies) \
  X(45, SC_ratio, "45. self-correction ratio", real, disfluencies) \
  X(46, DYSF_ratio, "46. DYSF ratio", real, disfluencies) \
  X(47, effective_mora_count, "47. effective syllable count", integer, fluency) \
  X(48, ASUNIT_time, "48. AS-Unit time", realFromZeroPoint, fluency) \
  X(49, ASUNIT_speech_rate, "49. AS-Unit speech rate", real, fluency) \
  X(50, sounding_count, "50. sounding count", integer, fluency) \
  X(51, clause_ASunit_count, "51. clause AS-Unit count", integer, complexity) \
  X(52, cASUNIT_time, "52. clause AS-Unit time", realFromZeroPoint, complexity) \
  X(53, filled_pause_count_within_cAS, "53. filled pause count within cAS", integer, pauses) \
  X(54, total_filled_pause_time_within_cAS, \
    "54. filled pause time within cAS", realFromZeroPoint, pauses) \
  X(55, unfilled_pause_count_within_cAS, "55. unfilled pause count within cAS", integer, pauses) \
  X(56, total_unfilled_pause_time_within_cAS, \
    "56. unfilled pause time within cAS", realFromZeroPoint, pauses) \
  X(57, dm_count_between_AS, "57. DM count between AS", integer, pauses) \
  X(58, total_dm_time_between_AS, "58. DM time between AS", realFromZeroPoint, pauses) \
  X(59, dm_count_within_AS, "59. DM count within AS", integer, pauses) \
  X(60, total_dm_time_within_AS, "60. DM time within AS", realFromZeroPoint, pauses) \
  X(61, dm_count_within_cAS, "61. DM count within cAS", integer, pauses) \
  X(62, total_dm_time_within_cAS, "62. DM time within cAS", realFromZeroPoint, pauses) \
  X(63, dm_count, "63. DM count", integer, pauses) \
  X(64, total_dm_time, "64. DM time", realFromZero, pauses) \

// Sizes the table, the descriptions and the value array, and is set by hand rather than counted
// from TALVEX_MEASURES. A row too many does not compile, because the array gets more initialisers
// than it has places. A row too few leaves a zeroed last entry, which the assertion after the
// table rejects. A new measure therefore needs a row, a description and a new count here.
inline constexpr std::size_t kMeasureCount = 64;

/// The kinds of value of the measure table.
enum class MeasureKind {
  // The table pastes each row's fourth argument after MeasureKind::, so renaming a kind here means
  // renaming it in the rows too. The order of the kinds carries no meaning in this header.
  integer,
  real,
  // Used by measures 2, 12, 14 and 64, the overall times. The sums split by unit or by disfluency
  // code are realFromZeroPoint instead: in a file without silent pauses m12 is the integer 0 while
  // m16 is the real 0.0, so merging the two kinds would change what is reported.
  realFromZero,
  realFromZeroPoint,
  // Only syntactic_complexity has this kind: 6 clauses over 4 units give the real 1.5, while
  // labels without a final digit give the integer 0.
  realOrIntegerZero,
  // Only mean_run_length has this kind, but it is not the only measure that can be "N/A":
  // speech_rate is real and is "N/A" when trt is 0. Code that asks whether a value may be missing
  // must look at the value, not at the kind.
  realOrNotAvailable,
};

/// The groups of measures that the report shows or hides together, in the report's order.
enum class MeasureGroup : std::size_t { fluency, accuracy, complexity, pauses, disfluencies };

/// The groups' names, in group order.
inline constexpr std::array<std::string_view, 5> kMeasureGroupNames = {
    "fluency", "accuracy", "complexity", "pauses", "disfluencies"};

/// A measure, by its name; its value is its number.
enum class Measure : std::size_t {
// An enumerator's name cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TALVEX_MEASURE_ENUMERATOR(number, name, title, kind, group) name = number,
  // Each row becomes one enumerator with the row's number as its value, from total_response_time =
  // 1 to total_dm_time = 64. No enumerator has the value 0, so a zero-initialised Measure names no
  // measure. Two rows with the same number would still compile here; the assertion after the table
  // is what stops them.
  TALVEX_MEASURES(TALVEX_MEASURE_ENUMERATOR)
#undef TALVEX_MEASURE_ENUMERATOR
};

/// One line of the measure table.
struct MeasureInfo {
  // Built from the row's name, while number is built from the row's first argument; the two agree
  // because the enumerator takes that same argument as its value.
  Measure measure;
  // One more than the entry's index in kMeasureTable: speech_rate has number 23 and stands at
  // index 22.
  std::size_t number;      ///< from 1, as in the title
  // Made from the enumerator's own spelling by the preprocessor, so the two cannot drift apart.
  // Renaming a measure in its row also changes this text, and with it whatever looks measures up
  // by name.
  std::string_view name;   ///< as the code spells it: "speech_rate", "cASUNIT_time"
  // The number at its front is typed into the literal and is compared with nothing in this header.
  // When rows are renumbered, the titles have to be edited along with them.
  std::string_view title;  ///< the column title in measures.csv
  // Says which form the value is meant to take; Measures neither reads it nor converts a value to
  // it on assignment.
  MeasureKind kind;
  // The groups are not contiguous in the table: fluency covers rows 1 to 3, then 23 to 25, 27 and
  // 47 to 50. Gathering a group takes a pass over all rows, not a range. The group's value counts
  // from 0 and is its index in kMeasureGroupNames, so pauses is 3.
  MeasureGroup group;
};

/// The measure table, in measure order.
inline constexpr std::array<MeasureInfo, kMeasureCount> kMeasureTable = {{
#define TALVEX_MEASURE_INFO(number, name, title, kind, group) \
  {Measure::name, number, #name, title, MeasureKind::kind, MeasureGroup::group},
    TALVEX_MEASURES(TALVEX_MEASURE_INFO)
#undef TALVEX_MEASURE_INFO
}};

// Checked while compiling, since table and lambda are both constant expressions. Measures::index
// relies on this order: it turns a measure into a place by subtracting 1, and that place matches
// the table's row only if row i holds measure i + 1.
static_assert([] {
  for (std::size_t i = 0; i < kMeasureCount; ++i) {
    // With rows 5 and 6 swapped, i = 4 finds number 6 where 5 is due and the build stops. A
    // missing last row shows up at i = 63, where the zeroed entry has number 0 instead of 64. The
    // second half holds the enumerator to the same rule.
    if (kMeasureTable[i].number != i + 1 ||
        static_cast<std::size_t>(kMeasureTable[i].measure) != i + 1) {
      return false;
    }
  }
  // Reached only when no row was out of place. The 64 in the message is plain text and does not
  // follow kMeasureCount.
  return true;
}(), "the measure table runs from 1 to 64 in order");

/// The 64 values of one file, addressed by measure; iteration runs in measure order.
class Measures {
 public:
  // Returns the slot itself, so assigning to the result stores the value. There is no range check:
  // the named enumerators lead to places 0 to 63, but a Measure cast from 0 or from a number above
  // 64 would reach outside the array.
  MeasureValue& operator[](Measure measure) { return values_[index(measure)]; }
  // The same slot, read-only, for code that holds a const Measures.
  const MeasureValue& operator[](Measure measure) const { return values_[index(measure)]; }
  // Being const, it gives read-only iterators even for a Measures that can be changed; values are
  // written through operator[]. The value at position k belongs to kMeasureTable[k] and
  // kMeasureDescriptions[k], so the three can be walked side by side.
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  // Static, so the count is available as a constant without an object.
  static constexpr std::size_t size() { return kMeasureCount; }
  // Compares the 64 values in order with MeasureValue's own ==, so that type decides whether an
  // integer 0 equals a real 0.0.
  friend bool operator==(const Measures&, const Measures&) = default;

 private:
  // Measures count from 1 and array places from 0: total_response_time goes to 0 and total_dm_time
  // to 63. The subtraction is unsigned, so a value of 0 would wrap to the largest std::size_t
  // rather than become -1.
  static constexpr std::size_t index(Measure measure) {
    return static_cast<std::size_t>(measure) - 1;
  }
  // Held inside the object, so copying a Measures copies all 64 values. What a slot holds before
  // its first assignment is up to MeasureValue's default initialisation.
  std::array<MeasureValue, kMeasureCount> values_;
};

/// What a measure means, for the codebook and the user guide (whose list of measures a test
/// holds to these lines): its unit, its definition in words, its formula (mN is measure N, trt
/// the total response time) and when it is "N/A".
struct MeasureDescription {
  // Repeats the measure although the position already implies it, so that the assertion after the
  // list can compare each entry with the table. The four texts that follow are filled by position
  // and share one type: swapping two of them compiles without complaint.
  Measure measure;
  // A "%" measure is already multiplied by 100: with m5 = 3 and m6 = 1, m7 is 75, not 0.75. For
  // counts the unit names the things counted.
  std::string_view unit;
  // Some definitions lean on the entry before them: "their total duration" means the pauses or
  // stretches counted just above. Moving such an entry, or showing it alone, loses its subject.
  std::string_view definition;
  // Text for readers, not evaluated here, so a change to a computation must be repeated in it by
  // hand, and so must a renumbering, as mN is typed in. For example, m3 / trt × 60 with 150
  // syllables in 50 s gives 180 per minute. Signs such as Σ and × take more than one byte in
  // UTF-8, so size() is not the width in characters.
  std::string_view formula;
  // Not left empty for a measure that always has a value: it then reads "never". For
  // ASUNIT_speech_rate a reason follows that word, so a test for exactly "never" would miss it.
  std::string_view notAvailableWhen;
};

/// The descriptions, in measure order.
inline constexpr std::array<MeasureDescription, kMeasureCount> kMeasureDescriptions = {{
    {Measure::total_response_time, "s",
     "end of the last PAUS interval labelled with one of the four words",
     "trt",
     "PAUS has no such interval"},
    {Measure::speech_time, "s",
     "total duration of the sounding stretches",
     "Σ duration(sounding)",
     "never"},
    {Measure::moras, "syllables",
     "SYLL points inside a sounding stretch",
     "count",
     "never"},
    {Measure::ASunit_count, "units",
     "ASUN intervals whose label begins with e or E",
     "count",
     "never"},
    {Measure::correct_ASunit_count, "units",
     "non-empty ASUN labels that contain -",
     "count",
     "never"},
    {Measure::incorrect_ASunit_count, "units",
     "non-empty ASUN labels that contain +",
     "count",
     "never"},
    {Measure::correct_ASunit_rate, "%",
     "share of error-free units among the marked ones",
     "m5 / (m5 + m6) × 100",
     "m5 + m6 = 0"},
    {Measure::SENT_count, "sentences",
     "SENT intervals labelled S or s",
     "count",
     "never"},
    {Measure::clause_count, "clauses",
     "sum of the final digits of the ASUN labels",
     "Σ last digit",
     "never"},
    {Measure::syntactic_complexity, "clauses per unit",
     "clauses per AS-unit; 0 when no ASUN label ends in a digit",
     "m9 / m4",
     "never"},
    {Measure::unfilled_pause_count, "pauses",
     "silent pauses",
     "count",
     "never"},
    {Measure::total_unfilled_pause_time, "s",
     "total duration of the silent pauses",
     "Σ duration(silent)",
     "never"},
    {Measure::filled_pause_count, "pauses",
     "filled pauses",
     "count",
     "never"},
    {Measure::total_filled_pause_time, "s",
     "total duration of the filled pauses",
     "Σ duration(fp)",
     "never"},
    {Measure::unfilled_pause_count_within_AS, "pauses",
     "silent pauses wholly inside an AS-unit",
     "count",
     "never"},
    {Measure::total_unfilled_pause_time_within_AS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::unfilled_pause_count_between_AS, "pauses",
     "silent pauses not wholly inside any AS-unit",
     "count",
     "never"},
    {Measure::total_unfilled_pause_time_between_AS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::filled_pause_count_within_AS, "pauses",
     "filled pauses wholly inside an AS-unit",
     "count",
     "never"},
    {Measure::total_filled_pause_time_within_AS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::filled_pause_count_between_AS, "pauses",
     "filled pauses not wholly inside any AS-unit",
     "count",
     "never"},
    {Measure::total_filled_pause_time_between_AS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::speech_rate, "syllables/min",
     "spoken syllables per minute of response",
     "m3 / trt × 60",
     "trt = 0 or no trt"},
    {Measure::articulation_rate, "syllables/min",
     "spoken syllables per minute of speech and filled pauses",
     "m3 / (m2 + m14) × 60",
     "m2 + m14 = 0"},
    {Measure::mean_run_length, "syllables",
     "spoken syllables per sounding stretch",
     "m3 / m50",
     "m50 = 0"},
    {Measure::silent_pause_ratio, "%",
     "share of the response in silent pauses",
     "m12 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::phonation_time_ratio, "%",
     "share of the response in speech",
     "m2 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::silent_and_filled_pause_ratio, "%",
     "share of the response in silent and filled pauses",
     "(m12 + m14) / trt × 100",
     "trt = 0 or no trt"},
    {Measure::silent_pause_ratio_within_AS, "%",
     "share in silent pauses within AS-units",
     "m16 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::silent_and_filled_pause_ratio_within_AS, "%",
     "share in silent and filled pauses within AS-units",
     "(m16 + m20) / trt × 100",
     "trt = 0 or no trt"},
    {Measure::ratio_of_silent_pause_time_between_AS_to_total_response_time, "%",
     "share in silent pauses between AS-units",
     "m18 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::ratio_of_silent_and_filled_pause_time_between_AS_to_total_response_time, "%",
     "share in silent and filled pauses between AS-units",
     "(m18 + m22) / trt × 100",
     "trt = 0 or no trt"},
    {Measure::RP_count, "repeats",
     "DYSF intervals whose label contains RP",
     "count",
     "never"},
    {Measure::RF_count, "reformulations",
     "DYSF intervals whose label contains RF",
     "count",
     "never"},
    {Measure::ST_count, "stutters",
     "DYSF intervals whose label contains ST",
     "count",
     "never"},
    {Measure::SC_count, "self-corrections",
     "DYSF intervals whose label contains SC",
     "count",
     "never"},
    {Measure::RP_time, "s",
     "total duration of the RP intervals",
     "Σ duration(RP)",
     "never"},
    {Measure::RF_time, "s",
     "total duration of the RF intervals",
     "Σ duration(RF)",
     "never"},
    {Measure::ST_time, "s",
     "total duration of the ST intervals",
     "Σ duration(ST)",
     "never"},
    {Measure::SC_time, "s",
     "total duration of the SC intervals",
     "Σ duration(SC)",
     "never"},
    {Measure::DYSF_time, "s",
     "all disfluency time (an interval with two codes counts twice)",
     "m40 + m37 + m38 + m39",
     "never"},
    {Measure::RP_ratio, "%",
     "share of the response in repeats",
     "m37 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::RF_ratio, "%",
     "share in reformulations",
     "m38 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::ST_ratio, "%",
     "share in stutters",
     "m39 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::SC_ratio, "%",
     "share in self-corrections",
     "m40 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::DYSF_ratio, "%",
     "share in disfluencies",
     "m41 / trt × 100",
     "trt = 0 or no trt"},
    {Measure::effective_mora_count, "syllables",
     "spoken syllables less the syllables inside a DYSF interval (each once); negative when "
     "more syllables lie in disfluencies than in sounding stretches",
     "m3 − #(SYLL points in DYSF)",
     "never"},
    {Measure::ASUNIT_time, "s",
     "total duration of the AS-units",
     "Σ duration(AS-units)",
     "never"},
    {Measure::ASUNIT_speech_rate, "syllables/min",
     "effective syllables per minute of AS-unit time",
     "m47 / m48 × 60",
     "never (a file without AS-unit time is not analysed)"},
    {Measure::sounding_count, "stretches",
     "sounding stretches",
     "count",
     "never"},
    {Measure::clause_ASunit_count, "units",
     "non-empty ASUN labels longer than one character",
     "count",
     "never"},
    {Measure::cASUNIT_time, "s",
     "total duration of the AS-units whose label is longer than one character",
     "Σ duration(cAS)",
     "never"},
    {Measure::filled_pause_count_within_cAS, "pauses",
     "filled pauses wholly inside a clause AS-unit",
     "count",
     "never"},
    {Measure::total_filled_pause_time_within_cAS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::unfilled_pause_count_within_cAS, "pauses",
     "silent pauses wholly inside a clause AS-unit",
     "count",
     "never"},
    {Measure::total_unfilled_pause_time_within_cAS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::dm_count_between_AS, "stretches",
     "DM stretches not wholly inside any AS-unit",
     "count",
     "never"},
    {Measure::total_dm_time_between_AS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::dm_count_within_AS, "stretches",
     "DM stretches wholly inside an AS-unit",
     "count",
     "never"},
    {Measure::total_dm_time_within_AS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::dm_count_within_cAS, "stretches",
     "DM stretches wholly inside a clause AS-unit",
     "count",
     "never"},
    {Measure::total_dm_time_within_cAS, "s",
     "their total duration",
     "Σ duration",
     "never"},
    {Measure::dm_count, "stretches",
     "DM stretches",
     "count",
     "never"},
    {Measure::total_dm_time, "s",
     "total duration of the DM stretches",
     "Σ duration(dm)",
     "never"},
}};

// Together with the assertion on the table, this makes kMeasureDescriptions[i] the description of
// measure i + 1, so a description can be found by index without a search. Only the measure is
// compared; the texts themselves are not checked.
static_assert([] {
  for (std::size_t i = 0; i < kMeasureCount; ++i) {
    // If the entries for RP_count and RF_count were swapped, i = 32 would find measure 34 against
    // the table's 33. A missing entry leaves a zeroed one at the end, which differs from
    // total_dm_time and fails as well.
    if (kMeasureDescriptions[i].measure != kMeasureTable[i].measure) return false;
  }
  return true;
}(), "the descriptions are in measure order");

}  // namespace fluency
