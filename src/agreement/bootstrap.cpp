// SPDX-License-Identifier: MIT
#include "agreement/bootstrap.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "agreement/resampling.h"
#include "batch/batch_run.h"
#include "batch/in_order.h"
#include "common/thread_memory.h"

namespace fluency {

namespace {

// Puts percentile intervals around the pooled tier figures by resampling whole files. countsOf
// flattens a file's tier comparison into an array of counts; a round adds up the arrays of
// randomly drawn files, and tiersOf turns the sums back into a TierAgreement, from which the
// functions in tierFigures compute the figures. Those functions also give the value over the files
// as they are, so value and interval rest on the same formulas. A round's generator depends on the
// seed and the round's number alone, and bootstrapTable repeats the whole for the pairs of
// folders.
constexpr std::string_view kBootstrapHeading =
    "folders,figure,value,95% CI lower,95% CI upper,rounds defined";

/// The counts of a tier comparison that its pooled figures take, one after another.
constexpr std::size_t kPointCounts = 3;
// Must equal the number of counts that countsOf writes, or its index would run past the array:
// four point matches of 3 counts (12), the two tables of pauses and disfluencies, and the table of
// error flags.
constexpr std::size_t kCountsPerPair = 4 * kPointCounts + 2 * kPauseCategories * kPauseCategories +
                                       kErrorFlags * kErrorFlags;
// The factor 2 above covers both category tables only while they are of one size.
static_assert(kPauseCategories == kDisfluencyCategories);
// Each file's counts fit 32 bits (samples of 10 ms over a year would); a round's sums need 64.
using Counts = std::array<std::uint32_t, kCountsPerPair>;
using Sums = std::array<std::uint64_t, kCountsPerPair>;

/// Saturates at the largest 32-bit count.
std::uint32_t count32(std::size_t count) {
  // The minimum is taken before the cast, as a bare cast would wrap 2^32 to 0.
  return static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX));
}

// Fixes the layout of the array: matched, onlyA and onlyB of the four matches, then the three
// tables row by row. tiersOf reads by position, so a change here needs the same change there.
Counts countsOf(const TierAgreement& tiers) {
  Counts counts{};
  std::size_t at = 0;
  for (const PointMatch* match : {&tiers.syllables, &tiers.pauseBoundaries, &tiers.unitBoundaries,
                                  &tiers.sentenceBoundaries}) {
    counts[at++] = count32(match->matched);
    counts[at++] = count32(match->onlyA);
    counts[at++] = count32(match->onlyB);
  }
  for (const Confusion* confusion : {&tiers.pauses, &tiers.disfluencies, &tiers.unitErrors}) {
    for (std::size_t a = 0; a < confusion->categories(); ++a) {
      for (std::size_t b = 0; b < confusion->categories(); ++b) {
        counts[at++] = count32(confusion->at(a, b));
      }
    }
  }
  return counts;
}

// Inverse of countsOf for summed counts. The tables of a fresh TierAgreement already have their
// size and hold zeros, so adding a count sets the cell.
TierAgreement tiersOf(const Sums& counts) {
  TierAgreement tiers;
  std::size_t at = 0;
  for (PointMatch* match : {&tiers.syllables, &tiers.pauseBoundaries, &tiers.unitBoundaries,
                            &tiers.sentenceBoundaries}) {
    match->matched = static_cast<std::size_t>(counts[at++]);
    match->onlyA = static_cast<std::size_t>(counts[at++]);
    match->onlyB = static_cast<std::size_t>(counts[at++]);
  }
  for (Confusion* confusion : {&tiers.pauses, &tiers.disfluencies, &tiers.unitErrors}) {
    for (std::size_t a = 0; a < confusion->categories(); ++a) {
      for (std::size_t b = 0; b < confusion->categories(); ++b) {
        confusion->add(a, b, static_cast<std::size_t>(counts[at++]));
      }
    }
  }
  return tiers;
}

using TierFigure = std::pair<const char*, std::function<Figure(const TierAgreement&)>>;

constexpr std::size_t kTierFigures = 9;

const std::array<TierFigure, kTierFigures>& tierFigures() {
  static const std::array<TierFigure, kTierFigures> figures = {{
      {"SYLL F1", [](const TierAgreement& t) { return t.syllables.f1(); }},
      {"PAUS percent agreement", [](const TierAgreement& t) { return percentAgreement(t.pauses); }},
      {"PAUS kappa", [](const TierAgreement& t) { return cohenKappa(t.pauses); }},
      {"PAUS boundary F1", [](const TierAgreement& t) { return t.pauseBoundaries.f1(); }},
      {"ASUN boundary F1", [](const TierAgreement& t) { return t.unitBoundaries.f1(); }},
      {"ASUN error flag kappa", [](const TierAgreement& t) { return cohenKappa(t.unitErrors); }},
      {"DYSF percent agreement",
       [](const TierAgreement& t) { return percentAgreement(t.disfluencies); }},
      {"DYSF kappa", [](const TierAgreement& t) { return cohenKappa(t.disfluencies); }},
      {"SENT boundary F1", [](const TierAgreement& t) { return t.sentenceBoundaries.f1(); }},
  }};
  return figures;
}

/// The counts of every file by place, packed: only the places of Counts that some file holds
/// above 0, each as a column of the files' counts (16-bit where they fit, else 64-bit).
template <typename Count>
struct Columns {
  std::size_t files = 0;
  std::vector<std::size_t> places;  ///< the places in Counts kept, in order
  std::vector<Count> packed;        ///< place after place, each the files' counts in order
};

/// The places that some file holds above 0, and the largest count of each.
std::vector<std::pair<std::size_t, std::uint32_t>> placesHeld(const std::vector<Counts>& counts) {
  Counts largest{};
  for (const Counts& file : counts) {
    for (std::size_t i = 0; i < kCountsPerPair; ++i) largest[i] = std::max(largest[i], file[i]);
  }
  std::vector<std::pair<std::size_t, std::uint32_t>> held;
  for (std::size_t i = 0; i < kCountsPerPair; ++i) {
    if (largest[i] > 0) held.emplace_back(i, largest[i]);
  }
  return held;
}

/// Whether 16-bit counts and draws and 32-bit sums hold every round: each count and the number
/// of files below 2^15, and no sum of as many counts as there are files at 2^31.
bool smallCounts(const std::vector<std::pair<std::size_t, std::uint32_t>>& held,
                 std::size_t files) {
  constexpr std::uint64_t kBelow16 = 1U << 15;
  constexpr std::uint64_t kBelow32 = 1U << 31;
  if (files >= kBelow16) return false;
  return std::all_of(held.begin(), held.end(), [&](const auto& place) {
    return place.second < kBelow16 && std::uint64_t{place.second} * files < kBelow32;
  });
}

template <typename Count>
Columns<Count> columnsOf(const std::vector<Counts>& counts,
                         const std::vector<std::pair<std::size_t, std::uint32_t>>& held) {
  Columns<Count> columns;
  columns.files = counts.size();
  columns.packed.reserve(counts.size() * held.size());
  for (const auto& [place, largest] : held) {
    columns.places.push_back(place);
    for (const Counts& file : counts) columns.packed.push_back(static_cast<Count>(file[place]));
  }
  return columns;
}

/// How often a round draws each file: as many draws as there are files, with replacement.
std::vector<std::uint32_t> drawsOf(std::size_t files, SplitMix random) {
  std::vector<std::uint32_t> draws(files, 0);
  for (std::size_t n = 0; n < files; ++n) ++draws[random.below(files)];
  return draws;
}

/// The counts of a round: each file's counts as often as the round draws it, added up along
/// each count's column (in whole numbers: the same sums as adding file by file).
template <typename Count, typename Sum>
Sums sumsOfRound(const Columns<Count>& columns, const std::vector<std::uint32_t>& drawn) {
  const std::size_t files = columns.files;
  TALVEX_THREAD_MEMORY std::vector<Count> draws;
  draws.assign(drawn.begin(), drawn.end());
  Sums sums{};
  const Count* column = columns.packed.data();
  for (const std::size_t place : columns.places) {
    Sum sum = 0;
    for (std::size_t n = 0; n < files; ++n) sum += Sum{draws[n]} * Sum{column[n]};
    sums[place] = static_cast<std::uint64_t>(sum);
    column += files;
  }
  return sums;
}

/// One pair of folders' compared files, ready for the rounds: their counts in columns, and
/// each figure's values over the rounds where it is defined.
struct Resampled {
  std::size_t files = 0;
  bool small = false;
  Columns<std::int16_t> smallColumns;
  Columns<std::uint64_t> wideColumns;
  std::vector<std::vector<double>> values;

  Sums sums(const std::vector<std::uint32_t>& draws) const {
    return small ? sumsOfRound<std::int16_t, std::int32_t>(smallColumns, draws)
                 : sumsOfRound<std::uint64_t, std::uint64_t>(wideColumns, draws);
  }
};

/// The bootstrap of each pair of folders' compared files, over the same rounds: a round draws
/// as many files as a pair has, so pairs of as many files draw the same ones, once.
std::vector<std::vector<BootstrapInterval>> bootstrapOfPairs(
    const std::vector<const std::vector<ComparedPair>*>& pairs, const BootstrapSettings& settings,
    unsigned threads) {
  const auto& figures = tierFigures();
  std::vector<std::vector<BootstrapInterval>> results;
  std::vector<Resampled> resampled;
  for (const std::vector<ComparedPair>* compared : pairs) {
    std::vector<Counts> counts;
    counts.reserve(compared->size());
    TierAgreement pooled;
    for (const ComparedPair& pair : *compared) {
      counts.push_back(countsOf(pair.tiers));
      pooled.add(pair.tiers);
    }
    std::vector<BootstrapInterval>& result = results.emplace_back();
    for (const auto& [name, figure] : figures) {
      BootstrapInterval interval;
      interval.figure = name;
      interval.value = figure(pooled);
      result.push_back(std::move(interval));
    }
    // A round adds up only the counts that some file has (a pair of categories nobody chose
    // adds nothing), in 16 bits where they fit (as they do for files of minutes), else in 64.
    Resampled& pair = resampled.emplace_back();
    pair.files = counts.size();
    const auto held = placesHeld(counts);
    pair.small = smallCounts(held, counts.size());
    if (pair.small) {
      pair.smallColumns = columnsOf<std::int16_t>(counts, held);
    } else {
      pair.wideColumns = columnsOf<std::uint64_t>(counts, held);
    }
    pair.values.resize(figures.size());
  }
  if (settings.rounds == 0 || resampled.empty()) return results;

  // The rounds go to the threads a few at a time: handing one over costs about what it takes.
  constexpr std::size_t kRoundsAtOnce = 16;
  const std::size_t batches = (settings.rounds + kRoundsAtOnce - 1) / kRoundsAtOnce;
  const unsigned workers = threadsFor(batches, threads);
  using RoundFigures = std::array<Figure, kTierFigures>;
  // A batch's figures: round after round, each pair's after another's.
  runInOrder<std::vector<RoundFigures>>(
      batches, workers, 4 * workers, [] { return true; },
      [&](std::size_t batch) {
        std::vector<RoundFigures> made;
        const std::size_t end = std::min(settings.rounds, (batch + 1) * kRoundsAtOnce);
        for (std::size_t round = batch * kRoundsAtOnce; round < end; ++round) {
          std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> drawn;
          for (const Resampled& pair : resampled) {
            RoundFigures& roundFigures = made.emplace_back();
            if (pair.files == 0) continue;
            auto draws = std::find_if(drawn.begin(), drawn.end(),
                                      [&](const auto& d) { return d.first == pair.files; });
            if (draws == drawn.end()) {
              draws = drawn.insert(
                  drawn.end(),
                  {pair.files, drawsOf(pair.files, roundStream(settings.seed, round))});
            }
            const TierAgreement tiers = tiersOf(pair.sums(draws->second));
            for (std::size_t f = 0; f < figures.size(); ++f) {
              roundFigures[f] = figures[f].second(tiers);
            }
          }
        }
        return made;
      },
      [&](std::size_t, const std::vector<RoundFigures>& made) {
        for (std::size_t i = 0; i < made.size(); ++i) {
          Resampled& pair = resampled[i % resampled.size()];
          for (std::size_t f = 0; f < figures.size(); ++f) {
            if (made[i][f]) pair.values[f].push_back(*made[i][f]);
          }
        }
        return true;
      });
  for (std::size_t p = 0; p < resampled.size(); ++p) {
    if (resampled[p].files == 0) continue;
    for (std::size_t f = 0; f < figures.size(); ++f) {
      const RoundsInterval interval = percentileInterval(resampled[p].values[f]);
      results[p][f].lower = interval.lower;
      results[p][f].upper = interval.upper;
      results[p][f].defined = interval.defined;
    }
  }
  return results;
}

}  // namespace

std::string_view bootstrapHeading() { return kBootstrapHeading; }

std::vector<BootstrapInterval> bootstrapTierFigures(const std::vector<ComparedPair>& pairs,
                                                    const BootstrapSettings& settings,
                                                    unsigned threads) {
  return bootstrapOfPairs({&pairs}, settings, threads).front();
}

std::string bootstrapTable(const AnnotatorAgreement& agreement,
                           const BootstrapSettings& settings, unsigned threads) {
  std::vector<const std::vector<ComparedPair>*> compared;
  for (const FolderPairAgreement& pair : agreement.pairs) compared.push_back(&pair.agreement.pairs);
  const auto intervals = bootstrapOfPairs(compared, settings, threads);
  std::string table(kBootstrapHeading);
  table += kTableLineEnd;
  for (std::size_t p = 0; p < agreement.pairs.size(); ++p) {
    const FolderPairAgreement& pair = agreement.pairs[p];
    const std::string name = folderLetter(pair.first) + "-" + folderLetter(pair.second);
    for (const BootstrapInterval& interval : intervals[p]) {
      table += name + "," + interval.figure + "," + figureText(interval.value) + "," +
               figureText(interval.lower) + "," + figureText(interval.upper) + "," +
               std::to_string(interval.defined);
      table += kTableLineEnd;
    }
  }
  return table;
}

}  // namespace fluency
