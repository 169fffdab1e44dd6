// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "agreement/agreement_stats.h"
#include "batch/in_order.h"

namespace fluency {

/// SplitMix64: a small generator whose output is the same on every platform.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// A whole number below n (at most 2^32), every one alike likely: Lemire's multiply and
  /// shift, with the few draws that would favour some numbers drawn again.
  std::size_t below(std::uint64_t n) {
    std::uint64_t product = (next() >> 32) * n;
    if ((product & 0xFFFFFFFFULL) < n) {
      const std::uint64_t threshold = (0x100000000ULL - n) % n;
      while ((product & 0xFFFFFFFFULL) < threshold) product = (next() >> 32) * n;
    }
    return static_cast<std::size_t>(product >> 32);
  }
};

/// The stream of one bootstrap round: the seed, then the round's number, mixed, so that a round
/// draws the same files whichever thread draws it.
inline SplitMix roundStream(std::uint64_t seed, std::size_t round) {
  SplitMix seeding{seed};
  return SplitMix{seeding.next() ^ (0xD1B54A32D192ED03ULL * (round + 1))};
}

/// The value at share p of sorted values, interpolated between neighbours (R's type 7).
inline double quantileOf(const std::vector<double>& sorted, double p) {
  const double at = p * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

/// A figure's 95 % percentile interval over the rounds of a bootstrap.
struct RoundsInterval {
  Figure lower;             ///< the 2.5th percentile of the rounds where the figure is defined
  Figure upper;             ///< the 97.5th
  std::size_t defined = 0;  ///< the rounds where it is defined
};

/// The 95 % percentile interval of a figure's values over the rounds where it is defined,
/// sorted here in place.
inline RoundsInterval percentileInterval(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  RoundsInterval interval;
  interval.defined = values.size();
  if (values.empty()) return interval;
  interval.lower = quantileOf(values, 0.025);
  interval.upper = quantileOf(values, 0.975);
  return interval;
}

/// Runs the rounds of a bootstrap on `threads` threads (0: one per hardware thread): round r's
/// figures (`figures` of them) are draw(the stream of seed and r). The intervals are the same
/// on any number of threads.
template <typename Draw>
std::vector<RoundsInterval> bootstrapIntervals(std::size_t rounds, std::uint64_t seed,
                                               std::size_t figures, unsigned threads, Draw draw) {
  std::vector<std::vector<double>> values(figures);
  const unsigned workers = threadsFor(rounds, threads);
  runInOrder<std::vector<Figure>>(
      rounds, workers, 4 * workers, [] { return true; },
      [&](std::size_t round) {
        SplitMix random = roundStream(seed, round);
        return draw(random);
      },
      [&](std::size_t, std::vector<Figure> roundFigures) {
        for (std::size_t f = 0; f < figures; ++f) {
          if (roundFigures[f]) values[f].push_back(*roundFigures[f]);
        }
        return true;
      });
  std::vector<RoundsInterval> intervals(figures);
  for (std::size_t f = 0; f < figures; ++f) intervals[f] = percentileInterval(values[f]);
  return intervals;
}

}  // namespace fluency
