// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "agreement/agreement_stats.h"
#include "analysis/tier_reader.h"

namespace fluency {

/// How closely two annotations must agree in time.
struct AgreementSettings {
  double tolerance = 0.05;  ///< seconds: the farthest two points or boundaries may lie and match
  double step = 0.01;       ///< seconds: the spacing of the samples along a tier's time span
};

/// Points of A and B matched one to one within the tolerance.
struct PointMatch {
  std::size_t matched = 0;
  std::size_t onlyA = 0;
  std::size_t onlyB = 0;
  double offsetSum = 0.0;  ///< the sum of |B - A| over the matched points, in seconds

  void add(const PointMatch& other);
  /// 2 matched / (points of A + points of B); nullopt when neither has a point.
  Figure f1() const;
  /// offsetSum / matched; nullopt without a match.
  Figure meanOffset() const;
};

/// The categories along the PAUS tier, in the reader's order, then none.
inline constexpr std::size_t kPauseCategories = kPauseCategoryTable.size() + 1;
/// The codes along the DYSF tier, in the reader's order, then none.
inline constexpr std::size_t kDisfluencyCategories = kDisfluencyCodeTable.size() + 1;
/// The error flag of an AS-unit, from the reader's two flags: error-free only, with errors
/// only, neither, both (a label such as "e+-", which the table counts under each).
inline constexpr std::size_t kErrorFlags = 4;

/// What the comparison of two annotations of one response counts; pairs add up to a pool.
struct TierAgreement {
  PointMatch syllables;
  Confusion pauses{kPauseCategories};             ///< PAUS category at each sample
  PointMatch pauseBoundaries;                     ///< where the PAUS category changes
  PointMatch unitBoundaries;                      ///< the starts and ends of AS-units
  std::size_t unitsMatched = 0;                   ///< AS-units whose start and end both match
  Confusion unitErrors{kErrorFlags};              ///< the error flag of each matched AS-unit
  std::size_t clausesSame = 0;                    ///< matched AS-units with the same clause digit
  Confusion disfluencies{kDisfluencyCategories};  ///< DYSF code at each sample
  PointMatch sentenceBoundaries;                  ///< the starts and ends of counted sentences
  PointMatch pauseEvents;  ///< pauses (silent, fp, dm), matched by overlap
  PointMatch unitEvents;   ///< AS-units matched by overlap

  void add(const TierAgreement& other);
};

/// One place where the two annotations disagree, for showing them side by side.
struct Disagreement {
  double start = 0.0;  ///< seconds; a point or boundary has start == end
  double end = 0.0;
  std::string text;  ///< what differs: "PAUS: A silent, B fp", "SYLL: a point of A only"
};

/// Matches the points of a and b one to one within the tolerance (ends included): the most
/// matches that any one-to-one pairing can give, and of those the one whose distances add up
/// to the least (so that A = {1.00} against B = {0.96, 1.00} matches 1.00 with 1.00). Where
/// tens of millions of candidate pairs crowd within the tolerance, each point of a takes the
/// earliest free point of b instead, which gives as many matches.
/// With unmatched given, the points of A (first) and of B (second) that found no partner.
PointMatch matchPoints(std::vector<double> a, std::vector<double> b, double tolerance,
                       std::pair<std::vector<double>, std::vector<double>>* unmatched = nullptr);

/// Matches spans of time of A and B one to one by overlap: a span of A and one of B match when
/// they share more than a point. Each span of A, in time order, takes the earliest free span of
/// B that it overlaps; where a side's spans do not overlap each other (as the intervals of one
/// tier do not), that gives as many matches as any pairing can, and which span goes with which
/// does not change the counts. Spans of one side that overlap each other (a fault of the file)
/// are still paired, but the count may then fall short of the most. offsetSum stays 0.
PointMatch matchSpans(std::vector<Interval> a, std::vector<Interval> b);

/// The error flags (0 error-free, 1 with errors, 2 neither) that the annotators gave each
/// counted AS-unit of the first annotation (in order of start) that every other annotation's
/// units match, start and end within the tolerance, one to one as compareTiers matches two
/// annotations' units: a row of one flag per annotation for each such unit, one after another.
std::vector<std::size_t> flagsOfUnitsAllMatch(const std::vector<const TierItems*>& annotations,
                                              double tolerance);

/// Compares the annotations a and b of one response, tier by tier, as the reader saw them.
/// A PAUS label with several category words counts as the first in the reader's order
/// (sounding, silent, fp, dm), a DYSF label with several codes as the first of SC, RP, RF,
/// ST; an AS-unit's error flags and clause digit are those the reader recorded, as the table
/// counts them.
/// With disagreements given, it also receives every place where they differ, in time order.
TierAgreement compareTiers(const TierItems& a, const TierItems& b,
                           const AgreementSettings& settings,
                           std::vector<Disagreement>* disagreements = nullptr);

}  // namespace fluency
