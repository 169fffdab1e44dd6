// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/measure_value.h"

namespace fluency {

// The 64 measures in table order, one line each: the number (the column's place in
// measures.csv, the number in its title and in the user guide), the name under which the
// code computes it and tests read it, the column title, and the kind of value. Search for a
// name to find where its value is computed (computeMeasures).
//
// Kinds: integer; real; realFromZero, a sum that stays the integer 0 while nothing is added;
// realFromZeroPoint, a sum that starts from the real 0.0; realOrIntegerZero, a quotient or
// the integer 0; realOrNotAvailable, a quotient or "N/A". A quotient whose denominator is 0
// is "N/A" whatever its kind.
#define TALVEX_MEASURES(X) \
  X(1, total_response_time, "1. total response time", real) \
  X(2, speech_time, "2. speech time", realFromZero) \
  X(3, moras, "3. total number of syllables", integer) \
  X(4, ASunit_count, "4. number of AS-Units", integer) \
  X(5, correct_ASunit_count, "5. number of error-free AS-Units", integer) \
  X(6, incorrect_ASunit_count, "6. number of AS-units with errors", integer) \
  X(7, correct_ASunit_rate, "7. error-free AS-unit ratio", real) \
  X(8, SENT_count, "8. number of sentences", integer) \
  X(9, clause_count, "9. clause count", integer) \
  X(10, syntactic_complexity, "10. syntactic complexity", realOrIntegerZero) \
  X(11, unfilled_pause_count, "11. silent pause count", integer) \
  X(12, total_unfilled_pause_time, "12. silent pause time", realFromZero) \
  X(13, filled_pause_count, "13. filled pause count", integer) \
  X(14, total_filled_pause_time, "14. filled pause time", realFromZero) \
  X(15, unfilled_pause_count_within_AS, "15. silent pause count within AS", integer) \
  X(16, total_unfilled_pause_time_within_AS, \
    "16. silent pause time within AS", realFromZeroPoint) \
  X(17, unfilled_pause_count_between_AS, "17. silent pause count between AS", integer) \
  X(18, total_unfilled_pause_time_between_AS, \
    "18. silent pause time between AS", realFromZeroPoint) \
  X(19, filled_pause_count_within_AS, "19. filled pause count within AS", integer) \
  X(20, total_filled_pause_time_within_AS, "20. filled pause time within AS", realFromZeroPoint) \
  X(21, filled_pause_count_between_AS, "21. filled pause count between AS", integer) \
  X(22, total_filled_pause_time_between_AS, \
    "22. filled pause time between AS", realFromZeroPoint) \
  X(23, speech_rate, "23. speech rate", real) \
  X(24, articulation_rate, "24. articulation rate", real) \
  X(25, mean_run_length, "25. mean run length", realOrNotAvailable) \
  X(26, silent_pause_ratio, "26. silent pause ratio", real) \
  X(27, phonation_time_ratio, "27. phonation time ratio", real) \
  X(28, silent_and_filled_pause_ratio, "28. silent and filled pause ratio", real) \
  X(29, silent_pause_ratio_within_AS, "29. silent pause ratio within AS", real) \
  X(30, silent_and_filled_pause_ratio_within_AS, \
    "30. silent and filled pause ratio within AS", real) \
  X(31, ratio_of_silent_pause_time_between_AS_to_total_response_time, \
    "31. ratio of silent pause time between AS to total response time", real) \
  X(32, ratio_of_silent_and_filled_pause_time_between_AS_to_total_response_time, \
    "32. ratio of silent and filled pause time between AS to total response time", real) \
  X(33, RP_count, "33. repeat count", integer) \
  X(34, RF_count, "34. reformulation count", integer) \
  X(35, ST_count, "35. stutter count", integer) \
  X(36, SC_count, "36. self-correction count", integer) \
  X(37, RP_time, "37. repeat time", realFromZeroPoint) \
  X(38, RF_time, "38. reformulation time", realFromZeroPoint) \
  X(39, ST_time, "39. stutter time", realFromZeroPoint) \
  X(40, SC_time, "40. self-correction time", realFromZeroPoint) \
  X(41, DYSF_time, "41. DYSF time", real) \
  X(42, RP_ratio, "42. repeat ratio", real) \
  X(43, RF_ratio, "43. reformulation ratio", real) \
  X(44, ST_ratio, "44. stutter ratio", real) \
  X(45, SC_ratio, "45. self-correction ratio", real) \
  X(46, DYSF_ratio, "46. DYSF ratio", real) \
  X(47, effective_mora_count, "47. effective syllable count", integer) \
  X(48, ASUNIT_time, "48. AS-Unit time", realFromZeroPoint) \
  X(49, ASUNIT_speech_rate, "49. AS-Unit speech rate", real) \
  X(50, sounding_count, "50. sounding count", integer) \
  X(51, clause_ASunit_count, "51. clause AS-Unit count", integer) \
  X(52, cASUNIT_time, "52. clause AS-Unit time", realFromZeroPoint) \
  X(53, filled_pause_count_within_cAS, "53. filled pause count within cAS", integer) \
  X(54, total_filled_pause_time_within_cAS, \
    "54. filled pause time within cAS", realFromZeroPoint) \
  X(55, unfilled_pause_count_within_cAS, "55. unfilled pause count within cAS", integer) \
  X(56, total_unfilled_pause_time_within_cAS, \
    "56. unfilled pause time within cAS", realFromZeroPoint) \
  X(57, dm_count_between_AS, "57. DM count between AS", integer) \
  X(58, total_dm_time_between_AS, "58. DM time between AS", realFromZeroPoint) \
  X(59, dm_count_within_AS, "59. DM count within AS", integer) \
  X(60, total_dm_time_within_AS, "60. DM time within AS", realFromZeroPoint) \
  X(61, dm_count_within_cAS, "61. DM count within cAS", integer) \
  X(62, total_dm_time_within_cAS, "62. DM time within cAS", realFromZeroPoint) \
  X(63, dm_count, "63. DM count", integer) \
  X(64, total_dm_time, "64. DM time", realFromZero) \

inline constexpr std::size_t kMeasureCount = 64;

/// The kinds of value of the measure table.
enum class MeasureKind {
  integer,
  real,
  realFromZero,
  realFromZeroPoint,
  realOrIntegerZero,
  realOrNotAvailable,
};

/// A measure, by its name; its value is its number.
enum class Measure : std::size_t {
#define TALVEX_MEASURE_ENUMERATOR(number, name, title, kind) name = number,
  TALVEX_MEASURES(TALVEX_MEASURE_ENUMERATOR)
#undef TALVEX_MEASURE_ENUMERATOR
};

/// One line of the measure table.
struct MeasureInfo {
  Measure measure;
  std::size_t number;      ///< from 1, as in the title
  std::string_view name;   ///< as the code spells it: "speech_rate", "cASUNIT_time"
  std::string_view title;  ///< the column title in measures.csv
  MeasureKind kind;
};

/// The measure table, in measure order.
inline constexpr std::array<MeasureInfo, kMeasureCount> kMeasureTable = {{
#define TALVEX_MEASURE_INFO(number, name, title, kind) \
  {Measure::name, number, #name, title, MeasureKind::kind},
    TALVEX_MEASURES(TALVEX_MEASURE_INFO)
#undef TALVEX_MEASURE_INFO
}};

static_assert([] {
  for (std::size_t i = 0; i < kMeasureCount; ++i) {
    if (kMeasureTable[i].number != i + 1 ||
        static_cast<std::size_t>(kMeasureTable[i].measure) != i + 1) {
      return false;
    }
  }
  return true;
}(), "the measure table runs from 1 to 64 in order");

/// The 64 values of one file, addressed by measure; iteration runs in measure order.
class Measures {
 public:
  MeasureValue& operator[](Measure measure) { return values_[index(measure)]; }
  const MeasureValue& operator[](Measure measure) const { return values_[index(measure)]; }
  auto begin() const { return values_.begin(); }
  auto end() const { return values_.end(); }
  static constexpr std::size_t size() { return kMeasureCount; }
  friend bool operator==(const Measures&, const Measures&) = default;

 private:
  static constexpr std::size_t index(Measure measure) {
    return static_cast<std::size_t>(measure) - 1;
  }
  std::array<MeasureValue, kMeasureCount> values_;
};

}  // namespace fluency
