// SPDX-License-Identifier: MIT
#include "analysis/speech_measures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/tier_reader.h"
#include "common/number_format.h"
#include "containment_reference.h"
#include "test_support.h"

namespace fluency {
namespace {

using reference::inAS;
using reference::insideDYSFinterval;
using reference::withinSounding;

using testing::Item;
using testing::measureInfo;
using testing::Tier;

/// The 64 value texts of a file made of these tiers, comma-separated; or the log's text when
/// the file fails.
std::string valuesOf(const std::vector<Tier>& tiers) {
  // A failed read and a failed computation both come back as text, so a test can compare either
  // outcome with one string. The line end is added here, not by diagnosticLine, which is why the
  // expected failure texts below end in "\n".
  const auto contents = readTierText(testing::textGrid(tiers), "t.TextGrid");
  if (!contents) return diagnosticLine(contents.failure()) + "\n";
  const auto measures = computeMeasures(*contents);
  if (!measures) return diagnosticLine(measures.failure()) + "\n";
  std::string values;
  for (const MeasureValue& value : *measures) {
    // The comma goes before a value and not after it, so the text has no trailing comma and equals
    // the worked example's row exactly.
    if (!values.empty()) values += ',';
    values += formatValue(value);
  }
  return values;
}

/// The value text of measure number (1 to 64).
/// The text of one measure in the comma-separated values.
std::string measure(const std::string& values, Measure which) {
  // Skips number - 1 commas to reach the wanted text: measure 3 starts after the second comma. In
  // a failure text without commas, find gives npos, and npos + 1 wraps to 0, so the whole text is
  // returned and shows up in the failed comparison.
  std::size_t start = 0;
  for (std::size_t i = 1; i < measureInfo(which).number; ++i) start = values.find(',', start) + 1;
  // For measure 64 no comma follows; find then gives npos and substr cuts the huge length to what
  // is left.
  return values.substr(start, values.find(',', start) - start);
}

// Pins all the texts at once, so a changed digit, kind or order in any measure fails here. Two can
// be checked by hand: 7 spoken syllables in 5.0 s give a speech rate of 7 / 5.0 * 60 = 84.0, and
// with 3.0 s of speech and 0.5 s of filled pause the articulation rate is 7 / 3.5 * 60 = 120.0.
TEST(SpeechMeasures, WorkedExampleGivesAll64Texts) {
  EXPECT_EQ(valuesOf(testing::workedExampleTiers()), testing::kWorkedExampleValues);
}

TEST(SpeechMeasures, TitlesRunFromTotalResponseTimeToDmTime) {
  const auto& titles = measureTitles();
  EXPECT_EQ(titles.front(), "1. total response time");
  // The titles are indexed from 0 and numbered from 1, so index 30 holds title 31.
  EXPECT_EQ(titles[30], "31. ratio of silent pause time between AS to total response time");
  EXPECT_EQ(titles.back(), "64. DM time");
  // The text before the first full stop must be the position plus 1, which catches a title that is
  // left out, doubled or swapped.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(titles[i].substr(0, titles[i].find('.')), std::to_string(i + 1));
  }
}

// Samples the table instead of copying it: the rows include at least one measure of each of the
// six kinds that allowedBy handles. The name and the title are checked apart because they may
// differ in wording, as measure 47 does with mora in its name and syllable in its title.
TEST(SpeechMeasures, TheMeasureTablePairsNumbersNamesTitlesAndKinds) {
  struct Row {
    Measure measure;
    std::size_t number;
    std::string_view name;
    std::string_view title;
    MeasureKind kind;
  };
  const std::vector<Row> rows = {
      {Measure::total_response_time, 1, "total_response_time", "1. total response time",
       MeasureKind::real},
      {Measure::speech_time, 2, "speech_time", "2. speech time", MeasureKind::realFromZero},
      {Measure::syntactic_complexity, 10, "syntactic_complexity", "10. syntactic complexity",
       MeasureKind::realOrIntegerZero},
      {Measure::speech_rate, 23, "speech_rate", "23. speech rate", MeasureKind::real},
      {Measure::mean_run_length, 25, "mean_run_length", "25. mean run length",
       MeasureKind::realOrNotAvailable},
      {Measure::effective_mora_count, 47, "effective_mora_count", "47. effective syllable count",
       MeasureKind::integer},
      {Measure::cASUNIT_time, 52, "cASUNIT_time", "52. clause AS-Unit time",
       MeasureKind::realFromZeroPoint},
      {Measure::total_dm_time, 64, "total_dm_time", "64. DM time", MeasureKind::realFromZero},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MeasureInfo& info = measureInfo(row.measure);
    EXPECT_EQ(info.number, row.number);
    EXPECT_EQ(info.name, row.name);
    EXPECT_EQ(info.title, row.title);
    EXPECT_EQ(info.kind, row.kind);
    // Ties the separate title list to the table, again with the shift from numbers starting at 1
    // to indexes starting at 0.
    EXPECT_EQ(measureTitles()[row.number - 1], row.title);
  }
}

/// Whether value is of a kind that the measure table allows: a quotient whose denominator is
/// 0 is "N/A" whatever its kind.
bool allowedBy(MeasureKind kind, const MeasureValue& value) {
  // A value that is neither an integer nor a double is the not-available one, so !integer below
  // accepts a real or "N/A".
  const bool integer = std::holds_alternative<std::int64_t>(value);
  const bool real = std::holds_alternative<double>(value);
  // The kinds that start from an empty sum may hold the integer 0 but no other integer; it is
  // written "0", where a real zero is written "0.0".
  const bool zero = integer && std::get<std::int64_t>(value) == 0;
  switch (kind) {
    case MeasureKind::integer:
      return integer;
    case MeasureKind::real:
      return !integer;
    case MeasureKind::realFromZero:
    case MeasureKind::realOrIntegerZero:
      return real || zero;
    case MeasureKind::realFromZeroPoint:
      return real;
    case MeasureKind::realOrNotAvailable:
      return !integer;
  }
  // Reached only by a value outside the enumerators above; such a kind allows nothing.
  return false;
}

// Checks the kinds against real computations: the example files, the worked example, and a variant
// that leaves many sums empty.
TEST(SpeechMeasures, EveryValueIsOfItsKind) {
  std::vector<std::string> files;
  for (const char* name : {"s01", "s02", "s03", "s04", "s05"}) {
    files.push_back(testing::TempFolder::readFile(std::string(TALVEX_EXAMPLES) + "/" + name +
                                                  ".TextGrid"));
  }
  files.push_back(testing::textGrid(testing::workedExampleTiers()));
  // One silent pause over the whole file and one unit without a digit or sign: there is no speech,
  // no filled pause and no clause number, so integer zeros and "N/A" turn up where the worked
  // example has reals.
  auto bare = testing::workedExampleTiers();
  testing::replaceTier(bare, testing::intervalTier("PAUS", {{"0", "5", "silent"}}));
  testing::replaceTier(bare, testing::intervalTier("ASUN", {{"0", "5", "e"}}));
  files.push_back(testing::textGrid(bare));
  for (const std::string& file : files) {
    const auto tiers = readTierText(file, "t.TextGrid");
    // ASSERT and not EXPECT, because the lines below dereference the result and a failed one holds
    // no value.
    ASSERT_TRUE(tiers) << diagnosticLine(tiers.failure());
    const auto m = computeMeasures(*tiers);
    ASSERT_TRUE(m) << diagnosticLine(m.failure());
    for (const MeasureInfo& info : kMeasureTable) {
      EXPECT_TRUE(allowedBy(info.kind, (*m)[info.measure]))
          << info.name << " is " << formatValue((*m)[info.measure]);
    }
  }
}

// Each variant starts from the worked example and replaces a single tier, so the expected texts
// follow from that one change. What matters is the difference between "0" (nothing was summed),
// "0.0" (a real result of zero) and "N/A" (a zero or absent denominator).
TEST(SpeechMeasures, KindsOfEmptySumsAndZeroDenominators) {
  struct Row {
    const char* why;
    std::vector<Tier> tiers;
    std::vector<std::pair<Measure, std::string>> expected;
  };
  // The last entry ends at 4.0, which becomes the total response time although the file runs to 5.
  // The 0.5 s of filled pause keeps the articulation rate's denominator above 0, so that rate is
  // 0.0 and not "N/A".
  auto noSounding = testing::workedExampleTiers();
  testing::replaceTier(noSounding, testing::intervalTier("PAUS", {{"0", "0.5", "silent"},
                                                                  {"2.0", "2.5", "fp"},
                                                                  {"3.0", "3.5", "silent"},
                                                                  {"3.5", "4.0", "dm"}}));
  // A single run covers all nine syllables, the ones inside the former pauses included, hence a
  // mean run length of 9 / 1 = 9.0.
  auto onlySounding = testing::workedExampleTiers();
  testing::replaceTier(onlySounding, testing::intervalTier("PAUS", {{"0", "5.0", "sounding"}}));
  // Taken together with zeroDigits below: without any digit the complexity is the integer 0, while
  // one label ending in 0 is enough to make it the real 0.0. The clause count is the integer 0
  // both times.
  auto noDigit = testing::workedExampleTiers();
  testing::replaceTier(
      noDigit, testing::intervalTier("ASUN", {{"0.5", "3.25", "e-"}, {"4.0", "5.0", "e+"}}));
  auto zeroDigits = testing::workedExampleTiers();
  testing::replaceTier(
      zeroDigits, testing::intervalTier("ASUN", {{"0.5", "3.25", "e-0"}, {"4.0", "5.0", "e+"}}));
  // "noise" is no pause category, so the tier is there but gives no entry. No syllable is spoken,
  // yet the four in disfluencies are still subtracted: the effective count is 0 - 4 = -4, and over
  // 4.5 s of AS-units the rate is -4 / 4.5 * 60 = -53.33.
  auto noPaus = testing::workedExampleTiers();
  testing::replaceTier(noPaus, testing::intervalTier("PAUS", {{"0", "5", "noise"}}));
  // An entry of zero length still counts as an entry: both times are the real 0.0, not "N/A" or
  // the integer 0, and just the quotients by them are not available.
  auto zeroTrt = testing::workedExampleTiers();
  testing::replaceTier(zeroTrt, testing::intervalTier("PAUS", {{"0", "0", "sounding"}}));
  // The unit carries a digit but neither "-" nor "+", so both counts are 0 and their rate is 0 /
  // 0, while the complexity is 2 clauses / 1 unit = 2.0.
  auto neitherSign = testing::workedExampleTiers();
  testing::replaceTier(neitherSign, testing::intervalTier("ASUN", {{"0.5", "3.25", "e2"}}));
  // Speech and filled pause are both 0, so the articulation rate has no denominator; the speech
  // rate divides by the total response time of 4 and stays 0.0.
  auto noFilledNoSpeech = testing::workedExampleTiers();
  testing::replaceTier(noFilledNoSpeech,
                       testing::intervalTier("PAUS", {{"0", "0.5", "silent"}, {"3.5", "4", "dm"}}));

  using M = Measure;
  const std::vector<Row> rows = {
      {"no sounding: integer 0 for 2, 3, 50; N/A for 25; real 0.0 for 23, 24, 27; "
       "total response time from the last entry with a category",
       noSounding,
       {{M::total_response_time, "4.0"},
        {M::speech_time, "0"},
        {M::moras, "0"},
        {M::sounding_count, "0"},
        {M::mean_run_length, "N/A"},
        {M::speech_rate, "0.0"},
        {M::articulation_rate, "0.0"},
        {M::phonation_time_ratio, "0.0"}}},
      {"no pauses: integer 0 for 12, 14, 64 but real 0.0 for 16, 18, 20, 22, 54, 56, 58, 60, 62",
       onlySounding,
       {{M::total_unfilled_pause_time, "0"},
        {M::total_filled_pause_time, "0"},
        {M::total_dm_time, "0"},
        {M::total_unfilled_pause_time_within_AS, "0.0"},
        {M::total_unfilled_pause_time_between_AS, "0.0"},
        {M::total_filled_pause_time_within_AS, "0.0"},
        {M::total_filled_pause_time_between_AS, "0.0"},
        {M::total_filled_pause_time_within_cAS, "0.0"},
        {M::total_unfilled_pause_time_within_cAS, "0.0"},
        {M::total_dm_time_between_AS, "0.0"},
        {M::total_dm_time_within_AS, "0.0"},
        {M::total_dm_time_within_cAS, "0.0"},
        {M::silent_and_filled_pause_ratio, "0.0"},
        {M::mean_run_length, "9.0"}}},
      {"no label ends in a digit: integer 0 for 10", noDigit, {{M::syntactic_complexity, "0"}, {M::clause_count, "0"}}},
      {"labels end in 0: real 0.0 for 10", zeroDigits, {{M::syntactic_complexity, "0.0"}, {M::clause_count, "0"}}},
      {"no PAUS entry: N/A for 1 and for every quotient by it",
       noPaus,
       {{M::total_response_time, "N/A"},
        {M::speech_rate, "N/A"},
        {M::silent_pause_ratio, "N/A"},
        {M::phonation_time_ratio, "N/A"},
        {M::silent_and_filled_pause_ratio, "N/A"},
        {M::silent_pause_ratio_within_AS, "N/A"},
        {M::silent_and_filled_pause_ratio_within_AS, "N/A"},
        {M::ratio_of_silent_pause_time_between_AS_to_total_response_time, "N/A"},
        {M::ratio_of_silent_and_filled_pause_time_between_AS_to_total_response_time, "N/A"},
        {M::RP_ratio, "N/A"},
        {M::RF_ratio, "N/A"},
        {M::ST_ratio, "N/A"},
        {M::SC_ratio, "N/A"},
        {M::DYSF_ratio, "N/A"},
        {M::articulation_rate, "N/A"},
        {M::mean_run_length, "N/A"},
        {M::ASUNIT_speech_rate, "-53.33333333333333"}}},
      {"a total response time of 0 is written; its quotients are N/A",
       zeroTrt,
       {{M::total_response_time, "0.0"}, {M::speech_time, "0.0"}, {M::speech_rate, "N/A"}, {M::phonation_time_ratio, "N/A"}, {M::DYSF_ratio, "N/A"}, {M::articulation_rate, "N/A"}}},
      {"neither error-free nor with errors: N/A for 7",
       neitherSign,
       {{M::correct_ASunit_count, "0"}, {M::incorrect_ASunit_count, "0"}, {M::correct_ASunit_rate, "N/A"}, {M::syntactic_complexity, "2.0"}}},
      {"no speech and no filled pause: N/A for 24",
       noFilledNoSpeech,
       {{M::articulation_rate, "N/A"}, {M::total_filled_pause_time, "0"}, {M::speech_time, "0"}, {M::speech_rate, "0.0"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string values = valuesOf(row.tiers);
    for (const auto& [which, text] : row.expected) {
      EXPECT_EQ(measure(values, which), text) << measureInfo(which).name << " of " << values;
    }
  }
}

// Floating-point results depend on the order of the operations, and the written digits show it.
// These inputs are chosen so that another order gives another text.
TEST(SpeechMeasures, ArithmeticOrderShowsInTheDigits) {
  auto tiers = testing::workedExampleTiers();
  testing::replaceTier(
      tiers, testing::intervalTier("PAUS", {{"0", "1.0", "sounding"}, {"1.0", "3.0", "silent"}}));
  testing::replaceTier(
      tiers, testing::intervalTier(
                 "DYSF", {{"0", "0.1", "SC"}, {"0.1", "0.2", "RF"}, {"0.2", "1.1", "RP"}}));
  const std::string values = valuesOf(tiers);
  // 1.0 / 3.0 * 100 ends in ...33, while 100 * 1.0 / 3.0 would end in ...336.
  EXPECT_EQ(measure(values, Measure::phonation_time_ratio), "33.33333333333333");  // divided, then scaled
  EXPECT_EQ(measure(values, Measure::SC_time), "0.1");
  EXPECT_EQ(measure(values, Measure::RF_time), "0.1");
  // This is 1.1 - 0.2 in doubles; the text is the shortest exact one and is not rounded to 0.9.
  EXPECT_EQ(measure(values, Measure::RP_time), "0.9000000000000001");
  // Adding the two 0.1 values first would give 1.1, so the text also fixes the order of the sum.
  EXPECT_EQ(measure(values, Measure::DYSF_time), "1.1000000000000003");  // SC + RP + RF + ST
}

// Interval ends belong to the interval, for syllables and pauses alike. The syllables are
// deliberately out of time order, so the look-ups may not rely on a sorted tier.
TEST(SpeechMeasures, ContainmentEdges) {
  auto tiers = testing::workedExampleTiers();
  // Syllables on the ends of sounding and disfluency intervals; one in a disfluency only;
  // a point inside two disfluencies counts once.
  tiers[0] = testing::pointTier("SYLL", {"0.5", "2.0", "0.25", "1.0", "1.2"});
  testing::replaceTier(
      tiers, testing::intervalTier(
                 "DYSF", {{"0", "0.3", "ST"}, {"1.0", "1.5", "RPST"}, {"1.1", "1.3", "SC"}}));
  // A pause equal to an AS-unit's stretch is within it; one that straddles two is out.
  testing::replaceTier(tiers, testing::intervalTier("PAUS", {{"0.5", "2.0", "sounding"},
                                                             {"2.0", "3.0", "silent"},
                                                             {"3.0", "3.5", "fp"}}));
  testing::replaceTier(
      tiers, testing::intervalTier(
                 "ASUN", {{"2.0", "3.0", "e+"}, {"2.0", "3.0", "e"}, {"3.2", "4", "e-1"}}));
  const std::string values = valuesOf(tiers);
  EXPECT_EQ(measure(values, Measure::moras), "4");     // 0.5, 2.0, 1.0, 1.2 are spoken
  // 4 spoken - 3 disfluent = 1. The syllable at 0.25 is subtracted although it was never counted
  // as spoken.
  EXPECT_EQ(measure(values, Measure::effective_mora_count), "1");    // 0.25, 1.0, 1.2 lie in disfluencies
  EXPECT_EQ(measure(values, Measure::RP_count), "1");    // RPST: one repeat ...
  EXPECT_EQ(measure(values, Measure::ST_count), "2");    // ... and one more stutter
  // The interval labelled RPST adds its 0.5 s to both the repeat time and the stutter time, so the
  // total can exceed the time that the disfluencies cover.
  EXPECT_EQ(measure(values, Measure::DYSF_time), "1.5");  // SC 0.2, RP 0.5, RF 0, ST 0.3 + 0.5
  EXPECT_EQ(measure(values, Measure::unfilled_pause_count_within_AS), "1");    // the first unit holding it decides: e+ has flag Y
  EXPECT_EQ(measure(values, Measure::unfilled_pause_count_within_cAS), "1");
  EXPECT_EQ(measure(values, Measure::filled_pause_count_between_AS), "1");  // the filled pause straddles 3.2
}

// Without AS-unit time the whole computation fails instead of giving "N/A", whatever the reason:
// no unit at all, or units whose lengths add up to 0.
TEST(SpeechMeasures, FailsWithoutAsUnitTime) {
  struct Row {
    const char* why;
    std::vector<Item> asun;
  };
  const std::vector<Row> rows = {
      {"no label begins with e", {{"0", "1", "-"}, {"1", "2", "x+2"}}},
      {"all units have zero length", {{"1", "1", "e-"}, {"2", "2", "E+2"}}},
      {"an empty tier", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    auto tiers = testing::workedExampleTiers();
    testing::replaceTier(tiers, testing::intervalTier("ASUN", row.asun));
    EXPECT_EQ(valuesOf(tiers), " No AS-UNIT found.\n");
  }
  // Without a PAUS entry as well, the AS-unit test still comes first.
  auto tiers = testing::workedExampleTiers();
  testing::replaceTier(tiers, testing::intervalTier("ASUN", {}));
  testing::replaceTier(tiers, testing::intervalTier("PAUS", {}));
  EXPECT_EQ(valuesOf(tiers), " No AS-UNIT found.\n");
}

// The indexed look-ups of computeMeasures must give exactly the answers of the plain scans,
// also for overlapping, reversed and out-of-order intervals on a coarse grid full of ties.
TEST(SpeechMeasures, IndexedLookupsAgreeWithPlainScans) {
  // The fixed seed makes each run draw the same 300 cases, so a failure can be repeated.
  std::mt19937 random(7);
  // Times are 0 to 9.75 in steps of 0.25. Quarters are exact in binary, so equal times are truly
  // equal and the comparisons at interval ends are exercised.
  const auto time = [&] { return static_cast<double>(random() % 40) / 4.0; };
  for (int round = 0; round < 300; ++round) {
    TierContents tiers;
    const int paus = static_cast<int>(random() % 12);
    for (int i = 0; i < paus; ++i) {
      // Start and end are drawn independently, which gives reversed and zero-length entries too.
      tiers.PAUS.push_back({time(), time(), static_cast<PauseCategory>(random() % 4)});
    }
    // At least one unit, each at least 0.25 long, because computeMeasures fails when there is no
    // AS-unit time.
    const int asun = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < asun; ++i) {
      double a = time();
      tiers.ASUN.push_back({a, a + 0.25 + time() / 2, random() % 2 == 1});
    }
    const int dysf = static_cast<int>(random() % 6);
    for (int i = 0; i < dysf; ++i) tiers.DYSF.push_back({time(), time()});
    for (int i = 0; i < 15; ++i) tiers.SYLL.push_back(time());

    std::int64_t moras = 0;
    std::int64_t badmoras = 0;
    for (const double p : tiers.SYLL) {
      moras += withinSounding(p, tiers.PAUS);
      badmoras += insideDYSFinterval(p, tiers.DYSF);
    }
    std::int64_t counts[3][3] = {};  // category silent/fp/dm by placement cin/in/out
    for (const PauseEntry& e : tiers.PAUS) {
      if (e.category == PauseCategory::sounding) continue;
      // Sounding is category 0 and was skipped, so silent, fp and dm (1 to 3) move down to rows 0
      // to 2. The columns follow the order of Placement: withinClauseUnit, withinUnit,
      // betweenUnits.
      ++counts[static_cast<int>(e.category) - 1]
              [static_cast<int>(inAS(e.start, e.end, tiers.ASUN))];
    }
    const auto m = computeMeasures(tiers);
    ASSERT_TRUE(m) << diagnosticLine(m.failure());
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::moras]), moras);
    // The difference may be negative, as disfluent points are counted whether they are spoken or
    // not.
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::effective_mora_count]), moras - badmoras);
    const std::int64_t silent[3] = {counts[0][0], counts[0][1], counts[0][2]};
    const std::int64_t fp[3] = {counts[1][0], counts[1][1], counts[1][2]};
    const std::int64_t dmc[3] = {counts[2][0], counts[2][1], counts[2][2]};
    // A clause unit is an AS-unit as well, so the count within AS-units adds the first two columns
    // and the count within clause units takes the first alone.
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::unfilled_pause_count_within_AS]), silent[0] + silent[1]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::unfilled_pause_count_between_AS]), silent[2]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::unfilled_pause_count_within_cAS]), silent[0]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::filled_pause_count_within_AS]), fp[0] + fp[1]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::filled_pause_count_between_AS]), fp[2]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::filled_pause_count_within_cAS]), fp[0]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::dm_count_between_AS]), dmc[2]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::dm_count_within_AS]), dmc[0] + dmc[1]);
    ASSERT_EQ(std::get<std::int64_t>((*m)[Measure::dm_count_within_cAS]), dmc[0]);
  }
}

TEST(SpeechMeasures, InAsTakesTheFirstUnitInListOrder) {
  // The stretch 2 to 3 lies in both units, so list order alone decides between them; the next two
  // checks swap the units to show it.
  const std::vector<AsUnit> units = {{0, 10, false}, {2, 3, true}};
  EXPECT_EQ(inAS(2, 3, units), Placement::withinUnit);
  EXPECT_EQ(inAS(2, 3, {{2, 3, true}, {0, 10, false}}), Placement::withinClauseUnit);
  // The stretch starts inside the first unit but ends after it; a partial overlap does not count.
  EXPECT_EQ(inAS(9, 11, units), Placement::betweenUnits);
  EXPECT_EQ(inAS(0, 10, units), Placement::withinUnit);  // both ends count as inside
}

}  // namespace
}  // namespace fluency

namespace fluency {
namespace {

// Follows the worked example item by item, so a wrong total in the first test can be traced to the
// syllable or pause behind it.
TEST(SpeechMeasures, DetailsGiveEachSyllableAndPauseTheirJudgement) {
  TierItems items;
  const auto tiers =
      readTierText(testing::textGrid(testing::workedExampleTiers()), "t.TextGrid", &items);
  ASSERT_TRUE(tiers);
  MeasureDetails details;
  ASSERT_TRUE(computeMeasures(*tiers, &details));
  using enum Placement;
  // One placement for each PAUS entry, in tier order. Sounding entries are given as betweenUnits
  // even when a unit holds them, as 0.5 to 2.0 in the first unit does, so the placement has a
  // meaning for pauses only. The silent pause 3.0 to 3.5 is between units because it straddles
  // 3.25.
  const std::vector<Placement> placements = {betweenUnits, betweenUnits, withinClauseUnit,
                                             betweenUnits, betweenUnits, withinUnit,
                                             betweenUnits};
  EXPECT_EQ(details.placement, placements);
  const std::vector<bool> spoken = {true, true, true, false, true, false, true, true, true};
  // The syllables at 1.0, 1.5, 4.25 and 4.5 sit exactly on the ends of the RP and SC intervals and
  // count as disfluent.
  const std::vector<bool> disfluent = {false, true, true, false, false, false, true, true, false};
  EXPECT_EQ(details.spoken, spoken);
  EXPECT_EQ(details.disfluent, disfluent);

  // The items as the file holds them, unlabelled ones included.
  ASSERT_EQ(items.ASUN.size(), 4U);
  EXPECT_EQ(items.ASUN[0].label, "");
  EXPECT_EQ(items.ASUN[1].label, "e-2");
  EXPECT_EQ(items.ASUN[1].end, 3.25);
  EXPECT_EQ(items.DYSF.size(), 5U);
  EXPECT_EQ(items.PAUS.size(), 7U);
  EXPECT_EQ(items.SYLL.size(), 9U);
  ASSERT_EQ(items.SENT.size(), 2U);
  EXPECT_EQ(items.SENT[1].label, "s");
  EXPECT_TRUE(items.SENT[1].timesRead);
  EXPECT_EQ(items.SENT[1].start, 3.25);
}

}  // namespace
}  // namespace fluency
