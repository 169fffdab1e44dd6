// SPDX-License-Identifier: MIT
// Comparing two annotations of one response tier by tier.
#include "agreement/tier_agreement.h"
#include "agreement/rater_tiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "agreement/agreement_run.h"
#include "common/number_format.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::Tier;

using testing::itemsOf;
using testing::tierNamed;

/// The tier table's cells for the comparison, as the pooled row writes them.
std::string cellsOf(const TierAgreement& tiers) {
  FolderAgreement agreement;
  agreement.pooled = tiers;
  const std::string table = tierAgreementTable(agreement);
  // The find lands on the line break before the pooled row; 11 is the length of that line break
  // and the ten characters of "all pairs,", so the row begins at its first cell. If the row's name
  // changes, both have to.
  const std::string row = table.substr(table.find("\nall pairs,") + 11);
  // The character dropped is the line break at the end of the table, so the pooled row has to be
  // the table's last.
  return row.substr(0, row.size() - 1);
}

// SYLL matched, A only, B only, F1, offset | PAUS samples, %, kappa, boundary F1 | ASUN boundary
// F1, units matched, flag %, flag kappa, clause % | DYSF samples, %, kappa | SENT boundary F1.
constexpr const char* kPerfect =
    "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,1.0";

// A is the worked example throughout and B a copy with one change, so a case shows which cells
// that change moves and that the others stay as in kPerfect. Comparing text covers the number
// format and the N/A cells too.
TEST(TierAgreement, ComparesEachTierOfTheWorkedExample) {
  struct Row {
    const char* why;
    std::function<void(std::vector<Tier>&)> changeB;
    std::string cells;
  };
  const auto setSyll = [](std::vector<std::string> times) {
    return [times](std::vector<Tier>& tiers) { tierNamed(tiers, "SYLL").points = times; };
  };
  // The shifts used are exact in binary: 0.048828125 is 50/1024 and 0.0517578125 is 53/1024. Added
  // to times in quarters of a second they lose nothing to rounding, so the mean offset can be
  // compared as text.
  const auto shiftSyll = [](double by) {
    return [by](std::vector<Tier>& tiers) {
      for (std::string& point : tierNamed(tiers, "SYLL").points) {
        point = formatReal(std::stod(point) + by);
      }
    };
  };
  const auto relabel = [](const char* tier, std::size_t item, const char* label) {
    return [=](std::vector<Tier>& tiers) { tierNamed(tiers, tier).intervals[item].label = label; };
  };
  // Moves the end of one interval and the start of the next together, so the tier gets neither a
  // gap nor an overlap. The item must not be the tier's last, since item + 1 is changed as well.
  const auto moveBoundary = [](const char* tier, std::size_t item, const char* to) {
    return [=](std::vector<Tier>& tiers) {
      tierNamed(tiers, tier).intervals[item].end = to;
      tierNamed(tiers, tier).intervals[item + 1].start = to;
    };
  };
  // The figures follow from 5 s sampled every 10 ms, 500 samples. Moving the end of PAUS item 1
  // from 2.0 to 2.25 s changes 25 of them, so 475/500 gives 95.0, and five of six boundaries
  // match: 2*5/(6+6) = 0.833. Moving an ASUN boundary by 60 ms unmatches the two units that touch
  // it; with one matched unit left, chance agreement is total and the kappa is N/A. Uncounting the
  // first sentence removes its start but not its end, which the next sentence shares: 2*2/(3+2) =
  // 0.8.
  const Row rows[] = {
      {"identical annotations agree perfectly", [](std::vector<Tier>&) {}, kPerfect},
      {"every syllable 48.8 ms later: just inside the tolerance", shiftSyll(0.048828125),
       "9,0,0,1.0,0.048828125,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,1.0"},
      {"every syllable 51.8 ms later: just outside", shiftSyll(0.0517578125),
       "0,9,9,0.0,N/A,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,1.0"},
      {"a syllable missing, another added",
       setSyll({"0.75", "1.0", "2.25", "2.75", "3.25", "3.75", "4.25", "4.5", "4.75"}),
       "8,1,1,0.8888888888888888,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,1.0"},
      {"B's SYLL tier empty", setSyll({}),
       "0,9,0,0.0,N/A,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,1.0"},
      {"the end of a sounding stretch 0.25 s later: 25 samples and a boundary differ",
       moveBoundary("PAUS", 1, "2.25"),
       "9,0,0,1.0,0.0,500,95.0,0.9099099099099099,0.8333333333333334,1.0,3,100.0,1.0,100.0,500,"
       "100.0,1.0,1.0"},
      {"two words: the first in the reader's order counts (silent, not dm)",
       relabel("PAUS", 4, "dm silent"), kPerfect},
      {"fp dm counts as fp: 50 samples differ, no boundary", relabel("PAUS", 5, "fp dm"),
       "9,0,0,1.0,0.0,500,90.0,0.8275862068965517,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,1.0"},
      {"an AS-unit with errors instead of error-free", relabel("ASUN", 1, "e+2"),
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,66.66666666666666,0.5,100.0,500,100.0,1.0,1.0"},
      {"three clauses instead of two", relabel("ASUN", 1, "e-3"),
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,66.66666666666666,500,100.0,1.0,1.0"},
      {"an AS-unit boundary 60 ms later: two units no longer match",
       moveBoundary("ASUN", 1, "3.31"),
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,0.75,1,100.0,N/A,100.0,500,100.0,1.0,1.0"},
      {"a repeat taken for a reformulation", relabel("DYSF", 1, "RF"),
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,90.0,0.6363636363636364,1.0"},
      {"RPST counts as RP, the first code in the reader's order", relabel("DYSF", 1, "RPST"),
       kPerfect},
      {"a sentence not counted: its start is missing", relabel("SENT", 0, "x"),
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,500,100.0,1.0,0.8"},
      {"an empty DYSF tier: nothing to sample",
       [](std::vector<Tier>& tiers) { tierNamed(tiers, "DYSF").intervals.clear(); },
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,0,N/A,N/A,1.0"},
  };
  const std::vector<Tier> base = testing::workedExampleTiers();
  const TierItems a = itemsOf(base);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<Tier> changed = base;
    row.changeB(changed);
    EXPECT_EQ(cellsOf(compareTiers(a, itemsOf(changed), AgreementSettings{})), row.cells);
  }
}

// The agreement takes each AS-unit's flags and clause digit from the reader, so that its figures
// count what the table counts. A label may hold both flags ("e+-"), and the table then counts
// it as error-free and as with errors; its clause digit is its last character ("e-12": 2).
TEST(TierAgreement, ReadsTheUnitFlagsAsTheTableCountsThem) {
  const auto withUnits = [](std::vector<const char*> labels) {
    std::vector<Tier> tiers = testing::workedExampleTiers();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      tierNamed(tiers, "ASUN").intervals[i + 1].label = labels[i];
    }
    return tiers;
  };
  struct Side {
    std::int64_t errorFree;  // as the table counts them
    std::int64_t withErrors;
  };
  const auto tableCounts = [](const std::vector<Tier>& tiers) {
    const Result<TierContents> read = readTierText(testing::textGrid(tiers), "x.TextGrid");
    return Side{read->correct_ASunit_count, read->incorrect_ASunit_count};
  };
  // The flags of A's units as the agreement's confusion counts them: error-free only, with
  // errors only, neither, both.
  const auto agreementCounts = [](const Confusion& flags) {
    std::int64_t row[kErrorFlags] = {};
    for (std::size_t i = 0; i < kErrorFlags; ++i) {
      for (std::size_t j = 0; j < kErrorFlags; ++j) {
        row[i] += static_cast<std::int64_t>(flags.at(i, j));
      }
    }
    return Side{row[0] + row[3], row[1] + row[3]};
  };
  const std::vector<Tier> a = withUnits({"e+-", "E-2", "e-12"});
  const TierAgreement self = compareTiers(itemsOf(a), itemsOf(a), AgreementSettings{});
  EXPECT_EQ(tableCounts(a).errorFree, 3);
  EXPECT_EQ(tableCounts(a).withErrors, 1);
  EXPECT_EQ(agreementCounts(self.unitErrors).errorFree, 3);
  EXPECT_EQ(agreementCounts(self.unitErrors).withErrors, 1);

  struct Row {
    const char* why;
    std::vector<const char*> labelsB;
    std::string cells;
  };
  const Row rows[] = {
      {"labels that the table counts alike agree: the flags in the other order, the same last "
       "digit",
       {"e-+", "E-2", "e-2"},
       kPerfect},
      {"one flag less: the table counts one unit with errors fewer",
       {"e-", "E-2", "e-12"},
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,66.66666666666666,0.0,100.0,500,100.0,1.0,1.0"},
      {"a clause digit more: \"e-12\" has 2 clauses, \"e-3\" 3",
       {"e+-", "E-2", "e-3"},
       "9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,66.66666666666666,500,100.0,1.0,1.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(
        cellsOf(compareTiers(itemsOf(a), itemsOf(withUnits(row.labelsB)), AgreementSettings{})),
        row.cells);
  }
  std::vector<Disagreement> found;
  compareTiers(itemsOf(a), itemsOf(withUnits({"e-", "E-2", "e-12"})), AgreementSettings{}, &found);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].text, "ASUN flag: A error-free and with errors, B error-free");
}

// Each of the five tiers gets a change, to show that their findings are merged by time and not
// left tier by tier. The label e+3 differs from A in sign and digit, so one unit gives two
// entries. The moved syllable gives two as well, because 1.5 and 3.25 s are far beyond the
// tolerance.
TEST(TierAgreement, ListsEveryDisagreementInTimeOrder) {
  std::vector<Tier> changed = testing::workedExampleTiers();
  tierNamed(changed, "SYLL").points = {"0.75", "1.0",  "2.25", "2.75", "3.25",
                                       "3.75", "4.25", "4.5",  "4.75"};
  tierNamed(changed, "PAUS").intervals[5].label = "fp dm";
  tierNamed(changed, "ASUN").intervals[1].label = "e+3";
  tierNamed(changed, "DYSF").intervals[1].label = "RF";
  tierNamed(changed, "SENT").intervals[0].label = "x";
  std::vector<Disagreement> found;
  compareTiers(itemsOf(testing::workedExampleTiers()), itemsOf(changed), AgreementSettings{},
               &found);
  std::string text;
  for (const Disagreement& d : found) {
    text += formatReal(d.start) + "-" + formatReal(d.end) + " " + d.text + "\n";
  }
  EXPECT_EQ(text,
            "0.0-0.0 SENT: a boundary of A only\n"
            "0.5-3.25 ASUN flag: A error-free, B with errors\n"
            "0.5-3.25 ASUN clauses: A 2, B 3\n"
            "1.0-1.5 DYSF: A RP, B RF\n"
            "1.5-1.5 SYLL: a syllable of A only\n"
            "3.25-3.25 SYLL: a syllable of B only\n"
            "3.5-4.0 PAUS: A dm, B fp\n");
  // Nothing is listed where the annotations agree.
  found.clear();
  compareTiers(itemsOf(testing::workedExampleTiers()), itemsOf(testing::workedExampleTiers()),
               AgreementSettings{}, &found);
  EXPECT_TRUE(found.empty());
}

TEST(TierAgreement, MatchesPointsOneToOneWithinTheTolerance) {
  struct Row {
    const char* why;
    std::vector<double> a;
    std::vector<double> b;
    double tolerance;
    std::size_t matched;
    std::size_t onlyA;
    std::size_t onlyB;
  };
  // In each row matched + onlyA is the size of a, and matched + onlyB that of b. In binary 1.05 -
  // 1.0 is slightly more than 0.05, so that match needs some slack over the tolerance. With 1.0,
  // 1.06 against 1.04, 1.1 the closest pair is 1.06 and 1.04, yet taking it would leave 1.0 and
  // 1.1 alone, 0.1 s apart.
  const Row rows[] = {
      {"neither has a point", {}, {}, 0.05, 0, 0, 0},
      {"exactly the tolerance apart still matches", {1.0}, {1.05}, 0.05, 1, 0, 0},
      {"one point of B cannot match two of A", {1.0, 1.02}, {1.01}, 0.05, 1, 1, 0},
      {"the earliest fit leaves room for the next", {1.0, 1.06}, {1.04, 1.1}, 0.05, 2, 0, 0},
      {"order in the file does not matter", {2.0, 1.0}, {1.01, 2.01}, 0.05, 2, 0, 0},
      {"points of B before every point of A", {5.0}, {1.0, 2.0, 5.0}, 0.05, 1, 0, 2},
      {"a tolerance of 0 needs the same time", {1.0, 2.0}, {1.0, 2.001}, 0.0, 1, 1, 1},
      {"the exact partner, not the earliest", {1.0}, {0.96, 1.0}, 0.05, 1, 0, 1},
      {"most matches before the closest", {1.0, 1.05}, {1.04}, 0.05, 1, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const PointMatch match = matchPoints(row.a, row.b, row.tolerance);
    EXPECT_EQ(match.matched, row.matched);
    EXPECT_EQ(match.onlyA, row.onlyA);
    EXPECT_EQ(match.onlyB, row.onlyB);
  }
}

TEST(TierAgreement, MatchesTheClosestPartnersAndSaysWhichAreLeft) {
  // Earliest fit would pair 1.0 with 0.96 and 1.1 with 1.0, leaving 1.1 of B: two matches with
  // 0.14 s in all. The closest pairing has two matches too, with 0.01 s.
  std::pair<std::vector<double>, std::vector<double>> left;
  const PointMatch match = matchPoints({1.0, 1.1}, {0.96, 1.0, 1.11}, 0.05, &left);
  EXPECT_EQ(match.matched, 2u);
  EXPECT_EQ(match.onlyA, 0u);
  EXPECT_EQ(match.onlyB, 1u);
  EXPECT_NEAR(match.offsetSum, 0.01, 1e-12);
  EXPECT_EQ(left.first, std::vector<double>{});
  EXPECT_EQ(left.second, std::vector<double>{0.96});
  // A crowd of points: as many matches as earliest fit, and each point with its own partner.
  std::vector<double> a;
  std::vector<double> b;
  // The points stand 10 ms apart while the tolerance is 50 ms, so a point away from the ends has
  // ten candidates in b, from 49 ms before it to 41 ms after it. The number of matches alone would
  // not show that the nearest was chosen.
  for (int i = 0; i < 400; ++i) {
    a.push_back(i * 0.01);
    b.push_back(i * 0.01 + 0.001);
  }
  // Appended last although it is the earliest time, so b is not sorted. It lies within reach of
  // the first point of a and allows a second full matching, each point with the one before its own
  // partner: also 400 matches, but 0.04 + 399 * 0.009 = 3.631 s in all against 400 * 0.001 = 0.4
  // s.
  b.push_back(-0.04);
  const PointMatch crowd = matchPoints(a, b, 0.05);
  EXPECT_EQ(crowd.matched, 400u);
  EXPECT_EQ(crowd.onlyB, 1u);
  EXPECT_NEAR(crowd.offsetSum, 0.4, 1e-9);
}

TEST(TierAgreement, AllAnnotatorsTallyTheSamplesOfEachPair) {
  const TierItems a = itemsOf(testing::workedExampleTiers());
  std::vector<Tier> changed = testing::workedExampleTiers();
  tierNamed(changed, "DYSF").intervals[1].label = "RF";
  tierNamed(changed, "PAUS").intervals[1].label = "fp";
  const TierItems b = itemsOf(changed);
  // Two annotators: sampling both again gives what their pair's counts give.
  const TierAgreement pair = compareTiers(a, b, {});
  const RaterTiers both = compareRaterTiers({&a, &b}, {});
  for (const auto& [tally, counts] : {std::pair{&both.pauses, &pair.pauses},
                                      std::pair{&both.disfluencies, &pair.disfluencies}}) {
    const CategoryTally fromPairs = tallyOfPairs(*counts);
    EXPECT_EQ(tally->units(), counts->total());
    EXPECT_EQ(fromPairs.units(), counts->total());
    EXPECT_EQ(tally->squares(), fromPairs.squares());
    for (std::size_t c = 0; c < tally->categories(); ++c) {
      EXPECT_EQ(tally->total(c), fromPairs.total(c));
    }
    EXPECT_EQ(fleissKappa(*tally), fleissKappa(fromPairs));
  }
  // A third annotator like the first: the samples where A and B differ hold two against one.
  const RaterTiers three = compareRaterTiers({&a, &b, &a}, {});
  EXPECT_EQ(three.pauses.units(), pair.pauses.total());
  const double disagreeing = static_cast<double>(pair.pauses.total() - pair.pauses.agreed());
  EXPECT_EQ(*pairwisePercentAgreement(three.pauses),
            (1.0 - disagreeing * 2.0 / 3.0 / static_cast<double>(pair.pauses.total())) * 100.0);
  // A tier out of time order (made by hand) is tallied as the same tier in order.
  TierItems reversed = a;
  std::reverse(reversed.PAUS.begin(), reversed.PAUS.end());
  std::reverse(reversed.DYSF.begin(), reversed.DYSF.end());
  const RaterTiers shuffled = compareRaterTiers({&a, &b, &reversed}, {});
  for (const auto& [got, expected] : {std::pair{&shuffled.pauses, &three.pauses},
                                      std::pair{&shuffled.disfluencies, &three.disfluencies}}) {
    EXPECT_EQ(got->units(), expected->units());
    EXPECT_EQ(got->squares(), expected->squares());
    for (std::size_t c = 0; c < got->categories(); ++c) EXPECT_EQ(got->total(c), expected->total(c));
  }
}

TEST(TierAgreement, TheStepSetsTheSamples) {
  const TierItems a = itemsOf(testing::workedExampleTiers());
  std::vector<Tier> changed = testing::workedExampleTiers();
  tierNamed(changed, "DYSF").intervals[1].label = "RF";
  // The braces set the tolerance, then the step. At 0.1 s the 5 s hold 50 samples, and the 0.5 s
  // relabelled RF take 5 of them: 45/50 is 90.0.
  const TierAgreement coarse = compareTiers(a, itemsOf(changed), {0.05, 0.1});
  EXPECT_EQ(coarse.disfluencies.total(), 50u);
  EXPECT_EQ(percentAgreement(coarse.disfluencies), 90.0);
}

/// The categories along a tier sampled one by one, the plain way: the category of the item
/// that holds each sample (the later one on a shared boundary), as compareTiers counts them.
Confusion sampledOneByOne(const std::vector<LabelledItem>& a, const std::vector<LabelledItem>& b,
                          double step) {
  Confusion counts(5);
  if (a.empty() || b.empty()) return counts;
  const auto extent = [](const std::vector<LabelledItem>& items) {
    double first = items.front().start;
    double last = items.front().end;
    for (const LabelledItem& item : items) {
      first = std::min(first, item.start);
      last = std::max(last, item.end);
    }
    return std::pair{first, last};
  };
  const double start = std::max(extent(a).first, extent(b).first);
  const double end = std::min(extent(a).second, extent(b).second);
  if (!(end > start)) return counts;
  const auto categoryAt = [](const std::vector<LabelledItem>& items, double time) {
    std::size_t category = 4;
    // There is no break, so where items overlap the later one in the list wins. The half-open test
    // puts a time on a shared boundary into the item that starts there, and a time in a gap keeps
    // category 4.
    for (const LabelledItem& item : items) {
      if (item.start <= time && time < item.end) {
        // countr_zero gives the lowest set bit, the first word or code in the reader's order: a
        // found of 6, bits 1 and 2, gives 1. Zero is handled apart, because countr_zero of 0 is
        // the width of the type and no category.
        category =
            item.found == 0
                ? 4
                : static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(item.found)));
      }
    }
    return category;
  };
  // The 1e-9 rescues a whole count whose quotient falls just short: 0.3 / 0.1 computes to slightly
  // less than 3 and would floor to 2. A partial step at the end gets no sample.
  const auto samples = static_cast<std::size_t>(std::floor((end - start) / step + 1e-9));
  for (std::size_t k = 0; k < samples; ++k) {
    // A sample stands in the middle of its step, the first at start + 0.005 for a step of 0.01.
    // Multiplying k, and not adding up steps, keeps rounding errors from growing along the tier.
    const double time = start + (static_cast<double>(k) + 0.5) * step;
    counts.add(categoryAt(a, time), categoryAt(b, time));
  }
  return counts;
}

TEST(TierAgreement, CountsSamplesAsSamplingOneByOneDoes) {
  std::mt19937 random(3);
  const auto randomTier = [&](const std::vector<std::string>& labels) {
    std::vector<testing::Item> items;
    double at = 0.0;
    const std::size_t count = 1 + random() % 15;
    for (std::size_t i = 0; i < count; ++i) {
      // Times on a grid of 5 ms, often on a sample's middle or edge at a step of 10 ms.
      const double next = at + 0.005 * static_cast<double>(1 + random() % 200);
      items.push_back({formatReal(at), formatReal(next), labels[random() % labels.size()]});
      at = next;
    }
    return items;
  };
  const std::vector<std::string> pauses = {"sounding", "silent", "fp", "dm", "", "dm silent"};
  const std::vector<std::string> codes = {"", "SC", "RP", "RF", "ST", "RPST"};
  for (int round = 0; round < 200; ++round) {
    std::vector<Tier> tiersA = testing::workedExampleTiers();
    std::vector<Tier> tiersB = testing::workedExampleTiers();
    for (std::vector<Tier>* tiers : {&tiersA, &tiersB}) {
      tierNamed(*tiers, "PAUS").intervals = randomTier(pauses);
      tierNamed(*tiers, "DYSF").intervals = randomTier(codes);
    }
    const TierItems a = itemsOf(tiersA);
    const TierItems b = itemsOf(tiersB);
    // The tiers start at 0 with times on a 5 ms grid. At a step of 0.01 the sample middles (5, 15,
    // 25 ms) fall on that grid, so samples right on a boundary occur; at 0.005 and 0.0125 they
    // fall between its points.
    for (const double step : {0.01, 0.005, 0.0125}) {
      SCOPED_TRACE(testing::textGrid(tiersA) + testing::textGrid(tiersB));
      const TierAgreement fast = compareTiers(a, b, {0.05, step});
      const Confusion pauseSamples = sampledOneByOne(a.PAUS, b.PAUS, step);
      const Confusion codeSamples = sampledOneByOne(a.DYSF, b.DYSF, step);
      for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = 0; j < 5; ++j) {
          ASSERT_EQ(fast.pauses.at(i, j), pauseSamples.at(i, j));
          ASSERT_EQ(fast.disfluencies.at(i, j), codeSamples.at(i, j));
        }
      }
    }
  }
}

}  // namespace
}  // namespace fluency

namespace fluency {
namespace {

/// AS-units matched the plain way, each unit of A (in order of start) against every free unit
/// of B (in order of start) that starts within the tolerance: the matched count, the units
/// with the same clause digit, and the flag and clause disagreements in order.
struct PlainUnitMatch {
  std::size_t matched = 0;
  std::size_t clausesSame = 0;
  std::vector<std::string> texts;
};

PlainUnitMatch matchUnitsOneByOne(const std::vector<LabelledItem>& a,
                                  const std::vector<LabelledItem>& b, double tolerance) {
  const auto sorted = [](std::vector<LabelledItem> items) {
    // Stable, because units that share a start must keep their order in the list: first fit
    // depends on which of them comes first.
    std::stable_sort(items.begin(), items.end(),
                     [](const LabelledItem& x, const LabelledItem& y) { return x.start < y.start; });
    return items;
  };
  const std::vector<LabelledItem> unitsA = sorted(a);
  const std::vector<LabelledItem> unitsB = sorted(b);
  const double reach = tolerance + 1e-9;
  PlainUnitMatch match;
  std::vector<bool> taken(unitsB.size(), false);
  for (const LabelledItem& unit : unitsA) {
    for (std::size_t j = 0; j < unitsB.size(); ++j) {
      // Start and end must both be in reach, and the first unit of B that fits is taken, not the
      // closest. A unit once taken is not given back, even if a later unit of A has no other
      // partner.
      if (taken[j] || std::abs(unitsB[j].start - unit.start) > reach ||
          std::abs(unitsB[j].end - unit.end) > reach) {
        continue;
      }
      taken[j] = true;
      ++match.matched;
      // The labels compared here are a sign and a digit, as in "+2": front() is the flag and
      // back() the clause count. Neither may be called on an empty label.
      if (unit.label.back() == unitsB[j].label.back()) ++match.clausesSame;
      if (unit.label.front() != unitsB[j].label.front()) match.texts.push_back("flag");
      if (unit.label.back() != unitsB[j].label.back()) match.texts.push_back("clauses");
      break;
    }
  }
  return match;
}

// Many AS-units that share a start, in any order of ends: the matching takes each unit of A
// in turn and gives it the first free unit of B, as the plain way does, in a time of n log n.
TEST(TierAgreement, MatchesUnitsSharingAStartAsThePlainWayDoes) {
  std::mt19937 random(27);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TierItems a;
    TierItems b;
    const int units = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < units; ++i) {
      for (TierItems* items : {&a, &b}) {
        if (std::uniform_int_distribution<int>(0, 5)(random) == 0) continue;
        LabelledItem unit;
        unit.start = 0.1 * std::uniform_int_distribution<int>(0, 3)(random) +
                     0.01 * std::uniform_int_distribution<int>(0, 9)(random);
        unit.end = unit.start + 0.03 * std::uniform_int_distribution<int>(1, 30)(random);
        unit.label = std::string(1, "-+"[std::uniform_int_distribution<int>(0, 1)(random)]) +
                     std::string(1, "0123"[std::uniform_int_distribution<int>(0, 3)(random)]);
        // The reader's decisions on the label, which the comparison takes.
        const UnitLabelReading reading = readUnitLabel(unit.label);
        unit.errorFree = reading.errorFree;
        unit.withErrors = reading.withErrors;
        unit.clauses = reading.clauses;
        unit.counted = true;
        items->ASUN.push_back(unit);
      }
    }
    const double tolerance = 0.01 * std::uniform_int_distribution<int>(0, 6)(random);
    std::vector<Disagreement> disagreements;
    const TierAgreement found = compareTiers(a, b, {tolerance, 0.01}, &disagreements);
    const PlainUnitMatch plain = matchUnitsOneByOne(a.ASUN, b.ASUN, tolerance);
    EXPECT_EQ(found.unitsMatched, plain.matched);
    EXPECT_EQ(found.clausesSame, plain.clausesSame);
    std::vector<std::string> texts;
    for (const Disagreement& disagreement : disagreements) {
      if (disagreement.text.starts_with("ASUN flag")) texts.push_back("flag");
      if (disagreement.text.starts_with("ASUN clauses")) texts.push_back("clauses");
    }
    std::vector<std::string> expected = plain.texts;
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
  }
}

// Times far past any recording (1e300 s) give a span of more samples than a count holds: no
// samples then, and no conversion out of range (which the UndefinedBehaviorSanitizer build
// stops at).
TEST(TierAgreement, AbsurdTimesGiveNoSamples) {
  std::vector<Tier> tiers = testing::workedExampleTiers();
  TierItems a = itemsOf(tiers);
  // Only the last end moves, which makes the span divided by the step about 1e302, far beyond what
  // std::size_t holds.
  for (std::vector<LabelledItem>* items : {&a.PAUS, &a.DYSF}) items->back().end = 1e300;
  const TierAgreement agreement = compareTiers(a, a, {0.05, 0.01});
  EXPECT_EQ(agreement.pauses.total(), 0u);
  EXPECT_EQ(agreement.disfluencies.total(), 0u);
}

}  // namespace
}  // namespace fluency
