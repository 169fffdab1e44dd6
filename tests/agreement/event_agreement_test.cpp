// SPDX-License-Identifier: MIT
// Event-level agreement: pauses and AS-units matched one to one by overlap, and their columns
// in the tier tables.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "agreement/rater_tables.h"
#include "agreement/rater_tiers.h"
#include "agreement/tier_agreement.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;
using testing::Tier;

using testing::itemsOf;
using testing::tierNamed;

// Matched spans leave both sides at once, so in these rows matched + onlyA is the number of spans
// in A and matched + onlyB the number in B. A new row must keep both sums.
TEST(EventAgreement, MatchesSpansOneToOneByOverlap) {
  struct Row {
    const char* why;
    std::vector<Interval> a;
    std::vector<Interval> b;
    std::size_t matched;
    std::size_t onlyA;
    std::size_t onlyB;
  };
  // Comparisons with NaN are false, so a span with such a time must end up unmatched, yet still be
  // counted as its own side's.
  const double nan = std::nan("");
  // In the row on the earliest partner, A's 0-10 shares 1 s with B's 1-2 and 5 s with B's 5-15.
  // Taking the larger overlap would leave A's 12-20 with nothing, as B's 1-2 ends long before it:
  // 1, 1, 1 instead of 2, 0, 0.
  const Row rows[] = {
      {"neither has a span", {}, {}, 0, 0, 0},
      {"B has none", {{0, 1}, {2, 3}}, {}, 0, 2, 0},
      {"spans that only touch do not overlap", {{0, 1}}, {{1, 2}}, 0, 1, 1},
      {"a millisecond in common is an overlap", {{0, 1}}, {{0.999, 2}}, 1, 0, 0},
      {"one span of A over two of B takes one", {{0, 10}}, {{1, 2}, {3, 4}}, 1, 0, 1},
      {"two spans of A over one of B: one matches", {{0, 2}, {2.5, 5}}, {{1, 3}}, 1, 1, 0},
      {"the earliest partner, not the largest overlap, leaves B's next span for A's next",
       {{0, 10}, {12, 20}},
       {{1, 2}, {5, 15}},
       2,
       0,
       0},
      {"the order in the file does not matter",
       {{3, 4}, {0, 1}},
       {{0.5, 1.5}, {3.5, 4.5}},
       2,
       0,
       0},
      {"a span inside another matches it", {{0, 5}}, {{2, 3}}, 1, 0, 0},
      {"times that are not numbers overlap nothing",
       {{nan, 1}, {2, 3}},
       {{0, 1}, {2, nan}},
       0,
       2,
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const PointMatch match = matchSpans(row.a, row.b);
    EXPECT_EQ(match.matched, row.matched);
    EXPECT_EQ(match.onlyA, row.onlyA);
    EXPECT_EQ(match.onlyB, row.onlyB);
    // Swapping the sides swaps the counts.
    const PointMatch swapped = matchSpans(row.b, row.a);
    // The number of matches must not depend on which side is walked first; only the leftovers
    // trade places.
    EXPECT_EQ(swapped.matched, row.matched);
    EXPECT_EQ(swapped.onlyA, row.onlyB);
    EXPECT_EQ(swapped.onlyB, row.onlyA);
  }
}

TEST(EventAgreement, CountsThePausesAndUnitsOfTheWorkedExample) {
  // The worked example has four pauses (silent, fp, silent, dm) and three AS-units.
  struct Row {
    const char* why;
    // Edits B's copy of the tiers in place. A stays the unchanged example, so in the rows below
    // pausesMatched + pausesOnlyA is 4 and unitsMatched + unitsOnlyA is 3.
    std::function<void(std::vector<Tier>&)> changeB;
    std::size_t pausesMatched, pausesOnlyA, pausesOnlyB;
    std::size_t unitsMatched, unitsOnlyA, unitsOnlyB;
  };
  // The item is a zero-based index into the tier's intervals, and these include the stretches that
  // are no event: PAUS 2 is the filled pause, and ASUN 0 is the empty stretch before the first
  // unit.
  const auto relabel = [](const char* tier, std::size_t item, const char* label) {
    // Captured by value, because the returned function runs after relabel has returned. The
    // captured pointers stay valid as the callers pass string literals.
    return [=](std::vector<Tier>& tiers) { tierNamed(tiers, tier).intervals[item].label = label; };
  };
  const Row rows[] = {
      {"identical annotations", [](std::vector<Tier>&) {}, 4, 0, 0, 3, 0, 0},
      {"a filled pause heard as speech", relabel("PAUS", 2, "sounding"), 3, 1, 0, 3, 0, 0},
      {"speech heard as a pause: it touches the pauses beside it only at their ends",
       relabel("PAUS", 6, "silent"), 4, 0, 1, 3, 0, 0},
      {"sounding before silent counts as sounding, as the samples take it",
       relabel("PAUS", 4, "sounding silent"), 3, 1, 0, 3, 0, 0},
      {"the silent pause and the DM stretch as one pause",
       [](std::vector<Tier>& tiers) {
         // Has to be a reference: with a copy, the edits below would not reach the tiers.
         auto& paus = tierNamed(tiers, "PAUS").intervals;
         // The silent pause is stretched to the end of the DM stretch before that interval is
         // erased, so the tier keeps no gap. B then has three pauses, and the long one can take
         // just one of the two it covers in A.
         paus[4].end = "4.0";
         paus.erase(paus.begin() + 5);
       },
       3, 1, 0, 3, 0, 0},
      {"an AS-unit boundary 60 ms later: the units still overlap",
       [](std::vector<Tier>& tiers) {
         // Both sides of the boundary move together, so B's units still meet without a gap. B's
         // first unit now also overlaps A's second, from 3.25 to 3.31 s, but it is already matched
         // to A's first.
         tierNamed(tiers, "ASUN").intervals[1].end = "3.31";
         tierNamed(tiers, "ASUN").intervals[2].start = "3.31";
       },
       4, 0, 0, 3, 0, 0},
      {"a label that makes no AS-unit", relabel("ASUN", 3, "x"), 4, 0, 0, 2, 1, 0},
      {"the empty stretch made an AS-unit", relabel("ASUN", 0, "e"), 4, 0, 0, 3, 0, 1},
  };
  const TierItems a = itemsOf(testing::workedExampleTiers());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // A fresh copy for each row, so that one row's edit does not carry over into the next.
    std::vector<Tier> changed = testing::workedExampleTiers();
    row.changeB(changed);
    const TierAgreement tiers = compareTiers(a, itemsOf(changed), AgreementSettings{});
    EXPECT_EQ(tiers.pauseEvents.matched, row.pausesMatched);
    EXPECT_EQ(tiers.pauseEvents.onlyA, row.pausesOnlyA);
    EXPECT_EQ(tiers.pauseEvents.onlyB, row.pausesOnlyB);
    EXPECT_EQ(tiers.unitEvents.matched, row.unitsMatched);
    EXPECT_EQ(tiers.unitEvents.onlyA, row.unitsOnlyA);
    EXPECT_EQ(tiers.unitEvents.onlyB, row.unitsOnlyB);
  }
}

/// The cells of a CSV line whose cells hold no comma.
std::vector<std::string> cellsOf(const std::string& line) {
  // A line with n commas gives n + 1 cells, empty ones included: "a,,b" gives "a", "" and "b", and
  // an empty line gives one empty cell. Quotes are not interpreted.
  std::vector<std::string> cells;
  std::size_t from = 0;
  for (std::size_t comma = line.find(','); comma != std::string::npos;
       comma = line.find(',', from)) {
    cells.push_back(line.substr(from, comma - from));
    from = comma + 1;
  }
  // The last cell has no comma after it, so the loop leaves it over.
  cells.push_back(line.substr(from));
  return cells;
}

/// The count cells of a table's row from its column named first on, joined by commas.
std::string cellsFrom(const std::vector<std::string>& lines, std::size_t row,
                      const std::string& first, std::size_t count) {
  // The heading is expected as the first line, and row counts from it, so row 1 is the first line
  // of data. Neither index is checked here; callers assert the number of lines first.
  const std::vector<std::string> heading = cellsOf(lines.front());
  const std::vector<std::string> cells = cellsOf(lines[row]);
  std::size_t at = 0;
  while (at < heading.size() && heading[at] != first) ++at;
  std::string joined;
  // Stops at the end of the row as well. A column missing from the heading leaves at past the last
  // cell, which gives an empty string and so a failed comparison, not a read out of bounds.
  for (std::size_t i = at; i < at + count && i < cells.size(); ++i) {
    joined += (i > at ? "," : "") + cells[i];
  }
  return joined;
}

/// The lines of a table, without their line ends.
std::vector<std::string> linesOf(const std::string& table) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < table.size()) {
    std::size_t end = table.find('\n', from);
    // A last line without a line end still counts. A table that does end in one gives no empty
    // line after it, since from then equals the size.
    if (end == std::string::npos) end = table.size();
    std::string line = table.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// Twelve columns, six for pauses and six for AS-units, hence the count of 12 passed to cellsFrom
// below. The four flag columns that follow in the annotators' table make it 16.
constexpr const char* kSpanColumns =
    "PAUS pauses matched,PAUS pauses A only,PAUS pauses B only,"
    "PAUS pause precision,PAUS pause recall,PAUS pause F1,"
    "ASUN units overlapping,ASUN units A only,ASUN units B only,"
    "ASUN unit precision,ASUN unit recall,ASUN unit F1";
constexpr const char* kUnitFlagColumns =
    "ASUN units matched by all annotators,ASUN error flag pairwise percent agreement,"
    "ASUN error flag Fleiss kappa,ASUN error flag Krippendorff alpha (nominal)";

// A and C hold the same files and B differs by one event in each response, so the per-file rows
// show one change apiece and the pooled row shows both.
TEST(EventAgreement, TheTierTablesEndInTheEventColumns) {
  // Response p: B misses the filled pause; response q: B has an AS-unit more.
  TempFolder a;
  TempFolder b;
  TempFolder c;
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  std::vector<Tier> noFilledPause = testing::workedExampleTiers();
  tierNamed(noFilledPause, "PAUS").intervals[2].label = "sounding";
  std::vector<Tier> extraUnit = testing::workedExampleTiers();
  tierNamed(extraUnit, "ASUN").intervals[0].label = "e";
  a.write("p.TextGrid", worked);
  a.write("q.TextGrid", worked);
  b.write("p.TextGrid", testing::textGrid(noFilledPause));
  b.write("q.TextGrid", testing::textGrid(extraUnit));
  c.write("p.TextGrid", worked);
  c.write("q.TextGrid", worked);

  const Result<AnnotatorAgreement> two = compareAnnotators({{a.dir(), b.dir()}, {}}, {}, 2);
  ASSERT_TRUE(two);
  const std::vector<std::string> tiers = linesOf(annotatorTierTable(*two));
  // The heading, response p, response q and the pooled row, in this order; the row numbers below
  // rely on it.
  ASSERT_EQ(tiers.size(), 4u);
  // After the columns of the version before: the event columns, the flags of the units every
  // annotator's units match, and each file's confusion matrices.
  EXPECT_NE(tiers[0].find(std::string(",SENT boundary recall,") + kSpanColumns + "," +
                          kUnitFlagColumns + ",PAUS samples A sounding B sounding,"),
            std::string::npos)
      << tiers[0];
  EXPECT_TRUE(tiers[0].ends_with(",DYSF samples A none B ST,DYSF samples A none B none"));
  const std::string first = "PAUS pauses matched";
  // A is the reference: precision is matched / (matched + B only) and recall matched / (matched +
  // A only). Here that is 3 / 3 and 3 / 4, and F1 is 2 x 0.75 / 1.75.
  EXPECT_EQ(cellsFrom(tiers, 1, first, 16),
            "3,1,0,1.0,0.75,0.8571428571428571,3,0,0,1.0,1.0,1.0,3,100.0,1.0,1.0");
  EXPECT_EQ(cellsFrom(tiers, 2, first, 16),
            "4,0,0,1.0,1.0,1.0,3,0,1,0.75,1.0,0.8571428571428571,3,100.0,1.0,1.0");
  // Pooled figures come from the summed counts, not from the mean of the files' figures: pauses 3
  // + 4 matched and 1 missed give a recall of 7 / 8, and F1 is 14 / 15.
  const std::string pooledSpans =
      "7,1,0,1.0,0.875,0.9333333333333333,6,0,1,0.8571428571428571,1.0,0.9230769230769231";
  EXPECT_EQ(cellsFrom(tiers, 3, first, 16), pooledSpans + ",6,100.0,1.0,1.0");
  // p: A's filled pause from 2.0 to 2.5 s is B's speech, 50 samples. Pooled, both have 3 s of
  // speech and 4.25 s without a DYSF code in each file.
  const std::string fpAsSounding = "PAUS samples A fp B sounding";
  // Half a second is 50 samples, so there are 100 a second; the pooled 600 and 850 below are two
  // files of 300 and 425.
  EXPECT_EQ(cellsFrom(tiers, 1, fpAsSounding, 1), "50");
  EXPECT_EQ(cellsFrom(tiers, 2, fpAsSounding, 1), "0");
  EXPECT_EQ(cellsFrom(tiers, 3, fpAsSounding, 1), "50");
  EXPECT_EQ(cellsFrom(tiers, 1, "PAUS samples A fp B fp", 1), "0");
  EXPECT_EQ(cellsFrom(tiers, 3, "PAUS samples A sounding B sounding", 1), "600");
  EXPECT_EQ(cellsFrom(tiers, 3, "DYSF samples A none B none", 1), "850");
  for (std::size_t row = 1; row < 4; ++row) {
    std::size_t sum = 0;
    const std::vector<std::string> heading = cellsOf(tiers[0]);
    const std::vector<std::string> cells = cellsOf(tiers[row]);
    // Cells are read by the heading's index below, so a row of another length must stop the test
    // here.
    ASSERT_EQ(cells.size(), heading.size());
    for (std::size_t i = 0; i < heading.size(); ++i) {
      // The space at the end of the prefix leaves out the "PAUS samples" column, which holds the
      // total the matrix cells must add up to.
      if (heading[i].starts_with("PAUS samples A ")) sum += std::stoul(cells[i]);
    }
    EXPECT_EQ(std::to_string(sum), cellsFrom(tiers, row, "PAUS samples", 1));
  }

  // With three folders, each pair's rows end in them.
  const Result<AnnotatorAgreement> three =
      compareAnnotators({{a.dir(), b.dir(), c.dir()}, {}}, {}, 2);
  ASSERT_TRUE(three);
  const std::vector<std::string> pairs = linesOf(folderPairTierTable(*three));
  // The heading, then for each of the three folder pairs a row for p, one for q and the pooled
  // one. The pooled rows are therefore 3, 6 and 9.
  ASSERT_EQ(pairs.size(), 10u);
  // A pair's table has no columns for units matched by all annotators: the confusion matrices
  // follow the event columns directly.
  EXPECT_NE(pairs[0].find(std::string(",SENT boundary recall,") + kSpanColumns +
                          ",PAUS samples A sounding B sounding,"),
            std::string::npos);
  // A-B as with two folders; A-C agree; B-C is A-B with the sides swapped.
  EXPECT_TRUE(pairs[3].starts_with("A-B,all pairs,"));
  EXPECT_EQ(cellsFrom(pairs, 3, first, 12), pooledSpans);
  EXPECT_EQ(cellsFrom(pairs, 1, fpAsSounding, 1), "50");
  EXPECT_TRUE(pairs[6].starts_with("A-C,all pairs,"));
  EXPECT_EQ(cellsFrom(pairs, 6, first, 12), "8,0,0,1.0,1.0,1.0,6,0,0,1.0,1.0,1.0");
  EXPECT_EQ(cellsFrom(pairs, 6, fpAsSounding, 1), "0");
  EXPECT_TRUE(pairs[9].starts_with("B-C,all pairs,"));
  // With B as the reference, the pause A had alone becomes C's alone. Precision and recall trade
  // values and F1 stays the same.
  EXPECT_EQ(cellsFrom(pairs, 9, first, 12),
            "7,0,1,0.875,1.0,0.9333333333333333,6,1,0,1.0,0.8571428571428571,0.9230769230769231");
  // Swapping the sides also transposes the confusion matrix: the 50 samples move from A fp, B
  // sounding to A sounding, B fp.
  EXPECT_EQ(cellsFrom(pairs, 9, "PAUS samples A sounding B fp", 1), "50");
  // Tables with the columns of versions before these are still ones this program wrote.
  for (const std::string* heading : {&tiers[0], &pairs[0]}) {
    EXPECT_TRUE(isAgreementTableHeading(*heading));
    // Cutting at the comma before the first event column leaves a heading that ends in "SENT
    // boundary recall".
    EXPECT_TRUE(isAgreementTableHeading(heading->substr(0, heading->find("," + first))));
  }
  // With three annotators the table has no single A and B to set against each other, so it ends in
  // the flag columns. The extra 1 taken off below is the comma before them.
  const std::string allTiers = linesOf(annotatorTierTable(*three)).front();
  EXPECT_TRUE(allTiers.ends_with(kUnitFlagColumns));
  EXPECT_TRUE(isAgreementTableHeading(
      allTiers.substr(0, allTiers.size() - std::string(kUnitFlagColumns).size() - 1)));
}

TEST(RaterUnitFlags, TalliesTheFlagsOfTheUnitsEveryAnnotatorMatches) {
  struct Row {
    const char* why;
    std::function<void(std::vector<Tier>&)> changeC;
    std::string cells;  // units, pairwise percent agreement, Fleiss' kappa, nominal alpha
  };
  const Row rows[] = {
      // Flags error-free, neither, with errors: each category in use, all agreeing.
      {"three alike", [](std::vector<Tier>&) {}, "3,100.0,1.0,1.0"},
      // Unit 1: two error-free, one with errors. P-bar (23 - 9) / 18; chance (4 + 16 + 9) / 81;
      // kappa 34 / 52; alpha 1 - 8 x 2 / 52 (the first two a unit in the last place off).
      {"C flags the first unit with errors",
       [](std::vector<Tier>& tiers) { tierNamed(tiers, "ASUN").intervals[1].label = "e+2"; },
       "3,77.77777777777779,0.653846153846154,0.6923076923076923"},
      {"C's boundary 60 ms later: only the last unit is matched by all, one flag in use",
       [](std::vector<Tier>& tiers) {
         // The units must agree in their boundaries here, unlike the matching by overlap above,
         // where the same shift loses nothing. The first two units share the moved boundary, so
         // both drop out. With one flag left in use, chance agreement is 1 and kappa would be 0 /
         // 0.
         tierNamed(tiers, "ASUN").intervals[1].end = "3.31";
         tierNamed(tiers, "ASUN").intervals[2].start = "3.31";
       },
       "1,100.0,N/A,N/A"},
      {"C has no AS-unit",
       [](std::vector<Tier>& tiers) {
         for (auto& item : tierNamed(tiers, "ASUN").intervals) item.label = "";
       },
       "0,N/A,N/A,N/A"},
  };
  const TierItems a = itemsOf(testing::workedExampleTiers());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<Tier> changed = testing::workedExampleTiers();
    row.changeC(changed);
    const TierItems c = itemsOf(changed);
    // The same annotation stands in for two annotators, so C is the only one who can disagree, and
    // a unit's flags are split two to one at most.
    const CategoryTally& tally = compareRaterTiers({&a, &a, &c}, {}).unitFlags;
    EXPECT_EQ(std::to_string(tally.units()) + "," + figureText(pairwisePercentAgreement(tally)) +
                  "," + figureText(fleissKappa(tally)) + "," +
                  figureText(krippendorffAlphaNominal(tally)),
              row.cells);
    // With two annotators, the tally is that of their pair's matched units.
    const CategoryTally two = compareRaterTiers({&a, &c}, {}).unitFlags;
    const CategoryTally pairs = tallyOfPairs(compareTiers(a, c, {}).unitErrors);
    // Units, squares and totals are what the worked kappa is built from: 3 units, squares 9 + 9 +
    // 5 = 23, and totals 2, 3 and 4 for chance. If all of them are equal, the figures of the two
    // tallies are too.
    EXPECT_EQ(two.units(), pairs.units());
    EXPECT_EQ(two.squares(), pairs.squares());
    for (std::size_t f = 0; f < kErrorFlags; ++f) EXPECT_EQ(two.total(f), pairs.total(f));
  }
}

}  // namespace
}  // namespace fluency
