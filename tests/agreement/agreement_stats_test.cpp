// SPDX-License-Identifier: MIT
// The agreement statistics against R's psych package (psych_reference.R), and where they are
// undefined.
#include "agreement/agreement_stats.h"

#include <gtest/gtest.h>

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
  std::map<std::string, std::vector<std::pair<double, double>>> sets;
  const std::string text = testing::TempFolder::readFile(path);
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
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
    const std::size_t last = line.rfind(',');
    double value = 0.0;
    realFromChars(line.data() + last + 1, line.data() + line.size(), value);
    figures[line.substr(0, last)] = value;
  }
  return figures;
}

const std::string kData = std::string(TALVEX_AGREEMENT_DATA);

/// Compares every figure of the library with R's, to 1e-9 relative.
void expectSameAsR(const std::string& figuresText) {
  const auto figures = readFigures(figuresText);
  std::size_t compared = 0;
  const auto expectClose = [&](const std::string& key, const Figure& ours) {
    SCOPED_TRACE(key);
    const auto theirs = figures.find(key);
    ASSERT_NE(theirs, figures.end());
    ASSERT_TRUE(ours.has_value());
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
  }
  for (const auto& [set, rows] : readSets(kData + "/categories.csv")) {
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
  const testing::CommandResult run =
      testing::runCommand(testing::shellQuoted(TALVEX_RSCRIPT) + " " +
                          testing::shellQuoted(std::string(TALVEX_AGREEMENT_SCRIPT)) + " " +
                          testing::shellQuoted(out) + " 2>&1");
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
    PairedAgreement expected;
  };
  const std::optional<double> none;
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
    EXPECT_EQ(got.meanDifference, row.expected.meanDifference);
    EXPECT_EQ(got.lowerLimit, row.expected.lowerLimit);
    EXPECT_EQ(got.upperLimit, row.expected.upperLimit);
    EXPECT_EQ(got.meanAbsoluteDifference, row.expected.meanAbsoluteDifference);
    EXPECT_EQ(got.pearson, row.expected.pearson);
    EXPECT_EQ(got.icc.value, row.expected.icc.value);
    EXPECT_EQ(got.icc.lower, row.expected.icc.lower);
    EXPECT_EQ(got.icc.upper, row.expected.icc.upper);
  }
  // Two pairs do give an ICC and its interval.
  EXPECT_TRUE(intraclassCorrelation(std::vector{1.0, 3.0}, std::vector{2.0, 3.0}).lower);
}

TEST(AgreementStats, KappaAndPercentAreUndefinedWithoutChance) {
  Confusion empty(3);
  EXPECT_EQ(percentAgreement(empty), std::nullopt);
  EXPECT_EQ(cohenKappa(empty), std::nullopt);
  Confusion oneCategory(3);
  oneCategory.add(1, 1, 40);
  EXPECT_EQ(percentAgreement(oneCategory), 100.0);
  EXPECT_EQ(cohenKappa(oneCategory), std::nullopt);
  Confusion perfect(3);
  perfect.add(0, 0, 5);
  perfect.add(2, 2, 7);
  EXPECT_EQ(cohenKappa(perfect), 1.0);
  Confusion opposite(2);
  opposite.add(0, 1, 3);
  opposite.add(1, 0, 3);
  EXPECT_EQ(percentAgreement(opposite), 0.0);
  EXPECT_EQ(cohenKappa(opposite), -1.0);
}

}  // namespace
}  // namespace fluency
