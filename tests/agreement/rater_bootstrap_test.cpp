// SPDX-License-Identifier: MIT
// The bootstrap of all annotators' figures: the same on any number of threads, another seed
// other intervals, and the rows it adds to the bootstrap table.
#include "agreement/rater_bootstrap.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace fluency {
namespace {

/// Three annotators' tallies of random responses: enough variety for the rounds to differ.
std::vector<RaterTiers> randomResponses(std::size_t count) {
  std::mt19937 random(11);
  std::vector<RaterTiers> responses(count, RaterTiers(3));
  for (RaterTiers& response : responses) {
    for (CategoryTally* tally : {&response.pauses, &response.disfluencies, &response.unitFlags}) {
      // Units on which all three agree on one category, and units of two against one.
      for (std::size_t c = 0; c + 1 < tally->categories(); ++c) {
        std::vector<std::size_t> all(tally->categories(), 0);
        all[c] = 3;
        tally->add(all, random() % 50);
        std::vector<std::size_t> split(tally->categories(), 0);
        split[c] = 2;
        split[c + 1] = 1;
        tally->add(split, random() % 6);
      }
    }
  }
  return responses;
}

TEST(RaterBootstrap, TheSameOnAnyNumberOfThreadsAndOtherWithAnotherSeed) {
  const std::vector<RaterTiers> responses = randomResponses(30);
  const BootstrapSettings settings{200, 7};
  const std::vector<BootstrapInterval> one = bootstrapRaterFigures(responses, settings, 1);
  ASSERT_EQ(one.size(), 9u);
  for (const unsigned threads : {2u, 3u, 8u}) {
    const std::vector<BootstrapInterval> many = bootstrapRaterFigures(responses, settings, threads);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t f = 0; f < one.size(); ++f) {
      SCOPED_TRACE(one[f].figure);
      EXPECT_EQ(many[f].lower, one[f].lower);
      EXPECT_EQ(many[f].upper, one[f].upper);
      EXPECT_EQ(many[f].defined, one[f].defined);
    }
  }
  // The figure is the pooled one; the interval holds it and differs with the seed.
  RaterTiers pooled(3);
  for (const RaterTiers& response : responses) pooled.add(response);
  for (const std::size_t f : {1u, 4u, 7u}) {
    SCOPED_TRACE(one[f].figure);
    const CategoryTally& tally = f == 1   ? pooled.pauses
                                 : f == 4 ? pooled.disfluencies
                                          : pooled.unitFlags;
    EXPECT_EQ(one[f].value, fleissKappa(tally));
    ASSERT_TRUE(one[f].lower && one[f].upper && one[f].value);
    EXPECT_LT(*one[f].lower, *one[f].value);
    EXPECT_GT(*one[f].upper, *one[f].value);
    EXPECT_EQ(one[f].defined, 200u);
  }
  EXPECT_EQ(one[7].figure, "ASUN error flag Fleiss kappa");
  EXPECT_NE(bootstrapRaterFigures(responses, {200, 8}, 1)[1].lower, one[1].lower);
  // No rounds: the figure without an interval.
  const std::vector<BootstrapInterval> none = bootstrapRaterFigures(responses, {0, 7}, 1);
  EXPECT_EQ(none[1].value, one[1].value);
  EXPECT_EQ(none[1].lower, std::nullopt);
  EXPECT_EQ(none[1].defined, 0u);
}

TEST(RaterBootstrap, RoundsWhereAFigureIsUndefinedDoNotCount) {
  // Response 0 has AS-units (two flags in use), response 1 none: a round that draws response 1
  // twice has no unit, and no flag kappa. With two responses, a quarter of the rounds do.
  std::vector<RaterTiers> responses(2, RaterTiers(3));
  for (RaterTiers& response : responses) {
    response.pauses.add(std::array<std::size_t, kPauseCategories>{3, 0, 0, 0, 0}, 10);
    response.pauses.add(std::array<std::size_t, kPauseCategories>{0, 3, 0, 0, 0}, 10);
  }
  responses[0].unitFlags.add(std::array<std::size_t, kErrorFlags>{3, 0, 0}, 1);
  responses[0].unitFlags.add(std::array<std::size_t, kErrorFlags>{0, 3, 0}, 1);
  const std::vector<BootstrapInterval> figures = bootstrapRaterFigures(responses, {400, 3}, 2);
  // Identical responses of perfect agreement: every round gives 1.
  EXPECT_EQ(figures[1].value, 1.0);
  EXPECT_EQ(figures[1].lower, 1.0);
  EXPECT_EQ(figures[1].upper, 1.0);
  EXPECT_EQ(figures[1].defined, 400u);
  // The DYSF tallies are empty: nothing is defined in any round.
  EXPECT_EQ(figures[4].value, std::nullopt);
  EXPECT_EQ(figures[4].defined, 0u);
  EXPECT_EQ(figures[7].value, 1.0);
  EXPECT_GT(figures[7].defined, 250u);
  EXPECT_LT(figures[7].defined, 350u);
}

TEST(RaterBootstrap, AddsRowsForAllAnnotatorsWithThreeFoldersOnly) {
  AnnotatorAgreement agreement;
  agreement.folders = {"A", "B", "C"};
  agreement.tiers = randomResponses(3);
  const std::string rows = raterBootstrapRows(agreement, {50, 1}, 1);
  const std::string lineEnd(kTableLineEnd);
  EXPECT_TRUE(rows.starts_with("all,PAUS pairwise percent agreement,")) << rows;
  EXPECT_NE(rows.find(lineEnd + "all,ASUN error flag Krippendorff alpha (nominal),"),
            std::string::npos);
  EXPECT_TRUE(rows.ends_with(",50" + lineEnd)) << rows;
  std::size_t lines = 0;
  for (std::size_t at = rows.find(lineEnd); at != std::string::npos;
       at = rows.find(lineEnd, at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 9u);
  agreement.folders = {"A", "B"};
  EXPECT_EQ(raterBootstrapRows(agreement, {50, 1}, 1), "");
}

}  // namespace
}  // namespace fluency
