// SPDX-License-Identifier: MIT
// The bootstrap over files: the same intervals on any number of threads, another seed other
// ones, and the pooled figure as the tier table gives it.
#include "agreement/bootstrap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace fluency {
namespace {

/// Compared pairs with counts drawn at random: enough variety for the rounds to differ.
std::vector<ComparedPair> randomPairs(std::size_t count) {
  std::mt19937 random(5);
  std::vector<ComparedPair> pairs(count);
  for (ComparedPair& pair : pairs) {
    pair.tiers.syllables = {random() % 30, random() % 3, random() % 3, 0.0};
    pair.tiers.pauseBoundaries = {random() % 10, random() % 2, random() % 2, 0.0};
    for (std::size_t a = 0; a < kPauseCategories; ++a) {
      for (std::size_t b = 0; b < kPauseCategories; ++b) {
        pair.tiers.pauses.add(a, b, a == b ? random() % 400 : random() % 8);
        pair.tiers.disfluencies.add(a, b, a == b ? random() % 100 : random() % 4);
      }
    }
  }
  return pairs;
}

TEST(Bootstrap, TheSameOnAnyNumberOfThreadsAndOtherWithAnotherSeed) {
  const std::vector<ComparedPair> pairs = randomPairs(40);
  const BootstrapSettings settings{200, 7};
  const std::vector<BootstrapInterval> one = bootstrapTierFigures(pairs, settings, 1);
  for (const unsigned threads : {2u, 3u, 8u}) {
    const std::vector<BootstrapInterval> many = bootstrapTierFigures(pairs, settings, threads);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t f = 0; f < one.size(); ++f) {
      SCOPED_TRACE(one[f].figure);
      EXPECT_EQ(many[f].lower, one[f].lower);
      EXPECT_EQ(many[f].upper, one[f].upper);
      EXPECT_EQ(many[f].defined, one[f].defined);
    }
  }
  // The pooled figure is the tier table's; the interval holds it and differs with the seed.
  TierAgreement pooled;
  for (const ComparedPair& pair : pairs) pooled.add(pair.tiers);
  const BootstrapInterval& kappa = one[2];
  ASSERT_EQ(kappa.figure, "PAUS kappa");
  EXPECT_EQ(kappa.value, cohenKappa(pooled.pauses));
  ASSERT_TRUE(kappa.lower && kappa.upper);
  EXPECT_LT(*kappa.lower, *kappa.value);
  EXPECT_GT(*kappa.upper, *kappa.value);
  EXPECT_EQ(kappa.defined, 200u);
  const std::vector<BootstrapInterval> other = bootstrapTierFigures(pairs, {200, 8}, 1);
  EXPECT_NE(other[2].lower, kappa.lower);
  // No rounds, no interval; no pairs, no figure.
  const std::vector<BootstrapInterval> none = bootstrapTierFigures(pairs, {0, 7}, 1);
  EXPECT_EQ(none[2].value, kappa.value);
  EXPECT_EQ(none[2].lower, std::nullopt);
  EXPECT_EQ(bootstrapTierFigures({}, settings, 1)[2].value, std::nullopt);
  // A figure undefined in every draw (no ASUN unit anywhere) has no interval.
  EXPECT_EQ(one[5].figure, "ASUN error flag kappa");
  EXPECT_EQ(one[5].defined, 0u);
  EXPECT_EQ(one[5].lower, std::nullopt);
}

}  // namespace
}  // namespace fluency
