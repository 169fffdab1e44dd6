// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "agreement/rater_stats.h"
#include "agreement/tier_agreement.h"

namespace fluency {

/// How k annotations of one response agree on the categories along PAUS and DYSF, sample by
/// sample; tallies of responses add up to a pool.
struct RaterTiers {
  explicit RaterTiers(std::size_t raters)
      : pauses(raters, kPauseCategories),
        disfluencies(raters, kDisfluencyCategories),
        unitFlags(raters, kErrorFlags) {}
  CategoryTally pauses;        ///< PAUS category of each annotator at each sample
  CategoryTally disfluencies;  ///< DYSF code of each annotator at each sample
  /// The error flag each annotator gave each AS-unit of A that every other annotator's units
  /// match (start and end within the tolerance, as two annotations' units are matched).
  CategoryTally unitFlags;

  void add(const RaterTiers& other) {
    pauses.add(other.pauses);
    disfluencies.add(other.disfluencies);
    unitFlags.add(other.unitFlags);
  }
};

/// The tally of two annotators from the counts of their pairs of categories (the samples of a
/// comparison of two annotations): the same figures, without sampling again.
CategoryTally tallyOfPairs(const Confusion& counts);

/// Samples the PAUS and DYSF tiers of every annotation at the middle of each step along the
/// time span that all of them cover, as the comparison of two annotations does, and tallies
/// the categories the annotators chose at each sample. Tallies the error flags of the AS-units
/// of the first annotation that each other annotation matches, one to one as two annotations'
/// units are matched (with two annotations, the tally of their matched units' flags).
RaterTiers compareRaterTiers(const std::vector<const TierItems*>& annotations,
                             const AgreementSettings& settings);

}  // namespace fluency
