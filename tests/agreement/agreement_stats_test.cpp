// SPDX-License-Identifier: MIT
// The agreement statistics against R's psych package (psych_reference.R), and where they are
// undefined.
#include "agreement/agreement_stats.h"
#include "agreement/rater_stats.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/real_from_chars.h"
#include "test_support.h"

namespace fluency {
namespace {

/// The rows of a set,x,y CSV file (heading dropped), by set, in file order.
std::map<std::string, std::vector<std::pair<double, double>>> readSets(const std::string& path) {
  // The map orders the sets by name, while the rows of one set stay in file order, so x and y
  // remain paired by position.
  std::map<std::string, std::vector<std::pair<double, double>>> sets;
  const std::string text = testing::TempFolder::readFile(path);
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // After a last line without a newline, end is npos. Adding 1 would wrap to 0 and read the file
    // again without end, so the position is set to the text's size instead.
    at = end == std::string::npos ? text.size() : end + 1;
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    double x = 0.0;
    double y = 0.0;
    realFromChars(line.data() + first + 1, line.data() + second, x);
    realFromChars(line.data() + second + 1, line.data() + line.size(), y);
    sets[line.substr(0, first)].emplace_back(x, y);
  }
  return sets;
}

/// R's figures: "set,figure" to value, from the text psych_reference.R writes.
std::map<std::string, double> readFigures(const std::string& text) {
  std::map<std::string, double> figures;
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // The key holds a comma itself, so the line is split at its last one: "s,icc_lower,0.5" gives
    // the key "s,icc_lower" and the value 0.5.
    const std::size_t last = line.rfind(',');
    double value = 0.0;
    realFromChars(line.data() + last + 1, line.data() + line.size(), value);
    // A repeated key would replace the earlier value and count once in the map's size, which
    // expectSameAsR compares with its own count.
    figures[line.substr(0, last)] = value;
  }
  return figures;
}

/// A set of raters.csv: responses by row, each annotator's value in its column.
struct RaterTable {
  std::size_t raters = 0;
  // Stored row after row: with 3 raters, the value of the second annotator for the third response
  // is at 2 * 3 + 1 = 7. The length is responses times raters.
  std::vector<double> values;
};

/// The sets of a set,response,rater,value CSV file; a set's rows come response by response,
/// each with its annotators in one order.
std::map<std::string, RaterTable> readRaterSets(const std::string& path) {
  std::map<std::string, RaterTable> sets;
  // Remembers the response on each set's first row, which is how the number of annotators is found
  // without a column for it.
  std::map<std::string, std::string> firstResponse;
  const std::string text = testing::TempFolder::readFile(path);
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    const std::size_t third = line.find(',', second + 1);
    const std::string set = line.substr(0, first);
    const std::string response = line.substr(first + 1, second - first - 1);
    double value = 0.0;
    realFromChars(line.data() + third + 1, line.data() + line.size(), value);
    RaterTable& table = sets[set];
    // emplace leaves an existing entry alone, so it returns the set's first response on every row.
    // Rows that match it are counted: R1, R1, R1, R2, R2, R2 gives 3 raters. The count is right
    // only if each annotator has exactly one row for that response.
    if (firstResponse.emplace(set, response).first->second == response) ++table.raters;
    table.values.push_back(value);
  }
  return sets;
}

const std::string kData = std::string(TALVEX_AGREEMENT_DATA);

/// Compares every figure of the library with R's, to 1e-9 relative.
void expectSameAsR(const std::string& figuresText) {
  const auto figures = readFigures(figuresText);
  // Goes up only after a comparison has got past both assertions. A missing key or an undefined
  // figure leaves only the lambda, so the other figures are still compared and the total at the
  // end falls short as well.
  std::size_t compared = 0;
  const auto expectClose = [&](const std::string& key, const Figure& ours) {
    SCOPED_TRACE(key);
    const auto theirs = figures.find(key);
    ASSERT_NE(theirs, figures.end());
    ASSERT_TRUE(ours.has_value());
    // The tolerance scales with R's value, so a reference of exactly 0 would demand an exact
    // match.
    EXPECT_NEAR(*ours, theirs->second, 1e-9 * std::abs(theirs->second));
    ++compared;
  };
  for (const auto& [set, rows] : readSets(kData + "/paired.csv")) {
    std::vector<double> a;
    std::vector<double> b;
    for (const auto& [x, y] : rows) {
      a.push_back(x);
      b.push_back(y);
    }
    const PairedAgreement agreement = pairedAgreement(a, b);
    expectClose(set + ",icc", agreement.icc.value);
    expectClose(set + ",icc_lower", agreement.icc.lower);
    expectClose(set + ",icc_upper", agreement.icc.upper);
    expectClose(set + ",pearson", agreement.pearson);
    // R's output has Pearson's r under two keys. Both are checked against the one value computed
    // here, or the final count would not match.
    expectClose(set + ",pearson_test", agreement.pearson);
    expectClose(set + ",spearman", spearmanCorrelation(a, b));
  }
  for (const auto& [set, table] : readRaterSets(kData + "/raters.csv")) {
    // Four forms with a value and two bounds each make twelve comparisons for every set.
    const IntraclassForms forms = intraclassForms(table.values, table.raters);
    for (const auto& [type, icc] : {std::pair{"ICC2", forms.absoluteSingle},
                                    std::pair{"ICC3", forms.consistencySingle},
                                    std::pair{"ICC2k", forms.absoluteAverage},
                                    std::pair{"ICC3k", forms.consistencyAverage}}) {
      expectClose(set + "," + type, icc.value);
      expectClose(set + "," + type + "_lower", icc.lower);
      expectClose(set + "," + type + "_upper", icc.upper);
    }
  }
  for (const auto& [set, rows] : readSets(kData + "/categories.csv")) {
    // The categories in the file are used directly as indexes, so they must run from 0 to 4.
    Confusion counts(5);
    for (const auto& [x, y] : rows)
      counts.add(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    expectClose(set + ",kappa", cohenKappa(counts));
  }
  // Every figure R gave was compared.
  EXPECT_EQ(compared, figures.size());
}

TEST(AgreementStats, MatchesTheFiguresStoredFromPsych) {
  expectSameAsR(testing::TempFolder::readFile(kData + "/psych_figures.csv"));
}

#ifndef _WIN32
TEST(AgreementStats, MatchesPsychRunNow) {
  if (std::string(TALVEX_RSCRIPT).empty()) GTEST_SKIP() << "Rscript not found";
  testing::TempFolder folder;
  const std::string out = (folder.path() / "figures.csv").string();
  // Error output is merged into the captured text, because the check below looks there for the
  // name of the package.
  const testing::CommandResult run =
      testing::runCommand(testing::shellQuoted(TALVEX_RSCRIPT) + " " +
                          testing::shellQuoted(std::string(TALVEX_AGREEMENT_SCRIPT)) + " " +
                          testing::shellQuoted(out) + " 2>&1");
  // Only a failed run whose output mentions psych is skipped. Any other non-zero status fails the
  // test at the next assertion.
  if (run.status != 0 && run.output.find("psych") != std::string::npos) {
    GTEST_SKIP() << "R's psych package is missing: " << run.output;
  }
  ASSERT_EQ(run.status, 0) << run.output;
  expectSameAsR(testing::TempFolder::readFile(out));
}
#endif

TEST(AgreementStats, LeavesUndefinedFiguresUnset) {
  struct Row {
    const char* why;
    std::vector<double> a;
    std::vector<double> b;
    // Filled by position: count, the two means, mean difference, the limits, mean absolute
    // difference, r and the ICC. The difference is B minus A, so 2.0 against 3.0 gives 1.0.
    PairedAgreement expected;
  };
  const std::optional<double> none;
  // In the two-pair row the differences are 1 and 0, with mean 0.5 and sample variance 0.5, so the
  // limits are 0.5 -+ 1.96 * sqrt(0.5), about -0.89 and 1.89. In the row with one side constant
  // they are -1, 0 and 1, so the standard deviation is 1 and the limits are -+1.96.
  const Row rows[] = {
      {"no pairs: nothing but N", {}, {}, {}},
      {"one pair: means and differences only",
       {2.0},
       {3.0},
       {1, 2.0, 3.0, 1.0, none, none, 1.0, none, {}}},
      {"two pairs: limits and the ICC, no r",
       {1.0, 3.0},
       {2.0, 3.0},
       {2, 2.0, 2.5, 0.5, 0.5 - 1.96 * std::sqrt(0.5), 0.5 + 1.96 * std::sqrt(0.5), 0.5, none,
        intraclassCorrelation(std::vector{1.0, 3.0}, std::vector{2.0, 3.0})}},
      {"no variance anywhere: neither r nor the ICC",
       {4.0, 4.0, 4.0},
       {4.0, 4.0, 4.0},
       {3, 4.0, 4.0, 0.0, 0.0, 0.0, 0.0, none, {}}},
      {"one side constant: no r",
       {4.0, 4.0, 4.0},
       {3.0, 4.0, 5.0},
       {3, 4.0, 4.0, 0.0, -1.96, 1.96, 2.0 / 3.0, none,
        intraclassCorrelation(std::vector{4.0, 4.0, 4.0}, std::vector{3.0, 4.0, 5.0})}},
      {"B equals A: ICC 1, its interval closed on 1 (no residual variance)",
       {1.0, 2.0, 4.0},
       {1.0, 2.0, 4.0},
       {3, 7.0 / 3.0, 7.0 / 3.0, 0.0, 0.0, 0.0, 0.0, 1.0, {1.0, 1.0, 1.0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const PairedAgreement got = pairedAgreement(row.a, row.b);
    EXPECT_EQ(got.count, row.expected.count);
    EXPECT_EQ(got.meanA, row.expected.meanA);
    EXPECT_EQ(got.meanB, row.expected.meanB);
    // These comparisons are exact, with no tolerance, and an unset figure equals only another
    // unset one. A change in the order of the arithmetic could therefore fail a row through
    // rounding alone.
    EXPECT_EQ(got.meanDifference, row.expected.meanDifference);
    EXPECT_EQ(got.lowerLimit, row.expected.lowerLimit);
    EXPECT_EQ(got.upperLimit, row.expected.upperLimit);
    EXPECT_EQ(got.meanAbsoluteDifference, row.expected.meanAbsoluteDifference);
    EXPECT_EQ(got.pearson, row.expected.pearson);
    // Two rows take their expected ICC from intraclassCorrelation, so for them this shows only
    // that pairedAgreement gives the same result. The comparison with R checks the numbers
    // themselves.
    EXPECT_EQ(got.icc.value, row.expected.icc.value);
    EXPECT_EQ(got.icc.lower, row.expected.icc.lower);
    EXPECT_EQ(got.icc.upper, row.expected.icc.upper);
  }
  // Two pairs do give an ICC and its interval.
  EXPECT_TRUE(intraclassCorrelation(std::vector{1.0, 3.0}, std::vector{2.0, 3.0}).lower);
}

TEST(AgreementStats, KappaAndPercentAreUndefinedWithoutChance) {
  // With nothing counted, both figures would divide zero by zero.
  Confusion empty(3);
  EXPECT_EQ(percentAgreement(empty), std::nullopt);
  EXPECT_EQ(cohenKappa(empty), std::nullopt);
  Confusion oneCategory(3);
  // The third argument adds 40 cases at once. With all of them in one category, chance agreement
  // is 1 and kappa would be 0 / 0, while the percentage is still defined.
  oneCategory.add(1, 1, 40);
  EXPECT_EQ(percentAgreement(oneCategory), 100.0);
  EXPECT_EQ(cohenKappa(oneCategory), std::nullopt);
  Confusion perfect(3);
  // Two categories in use keep chance below 1: (5/12)^2 + (7/12)^2 is about 0.51, so full
  // agreement gives a kappa of exactly 1.
  perfect.add(0, 0, 5);
  perfect.add(2, 2, 7);
  EXPECT_EQ(cohenKappa(perfect), 1.0);
  Confusion opposite(2);
  // Each side uses both categories equally, so chance is 0.5 and kappa is (0 - 0.5) / (1 - 0.5) =
  // -1.
  opposite.add(0, 1, 3);
  opposite.add(1, 0, 3);
  EXPECT_EQ(percentAgreement(opposite), 0.0);
  EXPECT_EQ(cohenKappa(opposite), -1.0);
}

}  // namespace
}  // namespace fluency

namespace fluency {
namespace {

TEST(RaterStats, FleissKappaOfFleiss1971) {
  // Fleiss (1971), Table 1: 30 patients, each diagnosed by 6 of the psychiatrists, as counts
  // per category (depression, personality disorder, schizophrenia, neurosis, other). The paper
  // gives p = .144, .144, .167, .306, .239, P-bar = .556, P-bar(e) = .220, kappa = .430.
  const std::vector<std::array<std::size_t, 5>> counts = {
      {0, 0, 0, 6, 0}, {0, 3, 0, 0, 3}, {0, 1, 4, 0, 1}, {0, 0, 0, 0, 6}, {0, 3, 0, 3, 0},
      {2, 0, 4, 0, 0}, {0, 0, 4, 0, 2}, {2, 0, 3, 1, 0}, {2, 0, 0, 4, 0}, {0, 0, 0, 0, 6},
      {1, 0, 0, 5, 0}, {1, 1, 0, 4, 0}, {0, 3, 3, 0, 0}, {1, 0, 0, 5, 0}, {0, 2, 0, 3, 1},
      {0, 0, 5, 0, 1}, {3, 0, 0, 1, 2}, {5, 1, 0, 0, 0}, {0, 2, 0, 4, 0}, {1, 0, 2, 0, 3},
      {0, 0, 0, 0, 6}, {0, 1, 0, 5, 0}, {0, 2, 0, 1, 3}, {2, 0, 0, 4, 0}, {1, 0, 0, 4, 1},
      {0, 5, 0, 1, 0}, {4, 0, 0, 0, 2}, {0, 2, 0, 4, 0}, {1, 0, 5, 0, 0}, {0, 0, 0, 0, 6}};
  // Six ratings per unit and five categories: every row added must sum to 6.
  CategoryTally tally(6, 5);
  for (const auto& unit : counts) tally.add(unit);
  EXPECT_EQ(tally.units(), 30u);
  EXPECT_EQ(tally.total(3), 55u);  // neurosis: 55 / 180 = .306
  ASSERT_TRUE(fleissKappa(tally));
  // The tolerance is half of the last printed digit, as the paper gives three decimals. The
  // percentage below follows the same rule.
  EXPECT_NEAR(*fleissKappa(tally), 0.430, 0.0005);
  EXPECT_NEAR(*pairwisePercentAgreement(tally), 55.6, 0.05);
  // Tallies add up: the same units in two halves give the same kappa.
  CategoryTally first(6, 5);
  CategoryTally second(6, 5);
  // The split is uneven, 13 units and 17, so the merged tally must weigh by units and not average
  // two kappas. The comparison after it is exact.
  for (std::size_t i = 0; i < counts.size(); ++i) (i < 13 ? first : second).add(counts[i]);
  first.add(second);
  EXPECT_EQ(fleissKappa(first), fleissKappa(tally));
}

TEST(RaterStats, KrippendorffsAlphaOfHisWorkedExample) {
  // Krippendorff (2011), "Computing Krippendorff's alpha-reliability": 4 observers, 12 units,
  // values 1 to 5 with gaps; unit 12 has one value only and is not pairable. He gives nominal
  // alpha = .743 and interval alpha = .849.
  const std::optional<double> _;
  // Each row is one observer and each column one unit, the other way round from what the alpha
  // functions take.
  const std::vector<std::vector<std::optional<double>>> observers = {
      {1, 2, 3, 3, 2, 1, 4, 1, 2, _, _, _},
      {1, 2, 3, 3, 2, 2, 4, 1, 2, 5, _, 3},
      {_, 3, 3, 3, 2, 3, 4, 2, 2, 5, 1, _},
      {1, 2, 3, 3, 2, 4, 4, 1, 2, 5, 1, _}};
  // Turned to run unit by unit, with the four observers' values side by side: observer o on unit u
  // is at 4 * u + o. Gaps stay as empty entries, so the positions hold.
  std::vector<std::optional<double>> byUnit;
  std::vector<std::optional<std::size_t>> nominal;
  for (std::size_t u = 0; u < 12; ++u) {
    for (const auto& observer : observers) {
      byUnit.push_back(observer[u]);
      nominal.push_back(observer[u] ? std::optional<std::size_t>(
                                          static_cast<std::size_t>(*observer[u]))
                                    : std::nullopt);
    }
  }
  ASSERT_TRUE(krippendorffAlphaInterval(byUnit, 4));
  EXPECT_NEAR(*krippendorffAlphaInterval(byUnit, 4), 0.849, 0.0005);
  // The values 1 to 5 serve directly as category indexes, so six categories are needed and index 0
  // stays unused.
  ASSERT_TRUE(krippendorffAlphaNominal(nominal, 4, 6));
  EXPECT_NEAR(*krippendorffAlphaNominal(nominal, 4, 6), 0.743, 0.0005);
  // Complete units through a tally give the same nominal alpha as the general count.
  CategoryTally tally(4, 6);
  std::vector<std::optional<std::size_t>> complete;
  for (std::size_t u = 0; u < 12; ++u) {
    // Leaves units 1 to 8, where all four observers gave a value. The tally needs complete units,
    // and the dereferences below rely on there being no gap.
    if (u == 0 || u >= 9) continue;  // the units with a gap
    std::array<std::size_t, 6> counts{};
    for (const auto& observer : observers) {
      counts[static_cast<std::size_t>(*observer[u])] += 1;
      complete.push_back(static_cast<std::size_t>(*observer[u]));
    }
    tally.add(counts);
  }
  // The two routes may round differently, hence a small tolerance instead of equality.
  EXPECT_NEAR(*krippendorffAlphaNominal(tally), *krippendorffAlphaNominal(complete, 4, 6), 1e-12);
}

TEST(RaterStats, UndefinedAndLimitingCases) {
  // Nothing varies: no ICC of any form, no alpha.
  const std::vector<double> same(12, 3.0);
  const IntraclassForms flat = intraclassForms(same, 3);
  EXPECT_EQ(flat.absoluteSingle.value, std::nullopt);
  EXPECT_EQ(flat.consistencyAverage.value, std::nullopt);
  std::vector<std::optional<double>> sameValues(same.begin(), same.end());
  EXPECT_EQ(krippendorffAlphaInterval(sameValues, 3), std::nullopt);
  // Every annotator alike: each form 1 and each interval [1, 1].
  const std::vector<double> alike = {1, 1, 1, 2, 2, 2, 4, 4, 4, 7, 7, 7};
  const IntraclassForms perfect = intraclassForms(alike, 3);
  for (const IntraclassCorrelation& icc :
       {perfect.absoluteSingle, perfect.consistencySingle, perfect.absoluteAverage,
        perfect.consistencyAverage}) {
    EXPECT_EQ(icc.value, 1.0);
    EXPECT_EQ(icc.lower, 1.0);
    EXPECT_EQ(icc.upper, 1.0);
  }
  EXPECT_EQ(standardErrorOfMeasurement(perfect), 0.0);
  // One row is no table.
  EXPECT_EQ(intraclassForms(std::vector<double>{1, 2, 3}, 3).meanSquareError, std::nullopt);
  // A tally with one category throughout has no kappa (chance is 1), but 100 % agreement.
  CategoryTally oneCategory(3, 2);
  oneCategory.add(std::vector<std::size_t>{3, 0}, 50);
  EXPECT_EQ(fleissKappa(oneCategory), std::nullopt);
  EXPECT_EQ(pairwisePercentAgreement(oneCategory), 100.0);
  // Spearman's rho with ties takes mean ranks; no rho without variance.
  EXPECT_EQ(spearmanCorrelation(std::vector{1.0, 2.0, 2.0, 3.0}, std::vector{1.0, 2.0, 2.0, 3.0}),
            1.0);
  EXPECT_EQ(spearmanCorrelation(std::vector{1.0, 1.0, 1.0}, std::vector{1.0, 2.0, 3.0}),
            std::nullopt);
  // Ranks order values of either sign and any size, -0 and 0 tied: these values have the ranks
  // of the second list, which ranks as itself.
  const std::vector<double> spread = {-2.5, 0.0, -0.0, 1e300, -1e-300, 3.0, 3.0000000000000004};
  const std::vector<double> ranks = {1.0, 3.5, 3.5, 7.0, 2.0, 5.0, 6.0};
  EXPECT_EQ(spearmanCorrelation(spread, ranks), pearsonCorrelation(ranks, ranks));
  // The limits' interval: +- t(0.975, n - 1) sqrt(3 s^2 / n) about each limit.
  const std::vector<double> a = {1.0, 2.0, 3.0, 4.0};
  const std::vector<double> b = {1.5, 2.0, 3.5, 4.0};
  const LimitsOfAgreementIntervals limits = limitsOfAgreementIntervals(a, b);
  const double sd = std::sqrt(1.0 / 12.0);  // differences .5, 0, .5, 0
  const double half = 3.182446305284263 * std::sqrt(3.0 * sd * sd / 4.0);
  ASSERT_TRUE(limits.upperLimit.upper);
  EXPECT_NEAR(*limits.upperLimit.upper, 0.25 + 1.96 * sd + half, 1e-12);
  EXPECT_NEAR(*limits.lowerLimit.lower, 0.25 - 1.96 * sd - half, 1e-12);
}

}  // namespace
}  // namespace fluency
