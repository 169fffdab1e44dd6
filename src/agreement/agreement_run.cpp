// SPDX-License-Identifier: MIT
#include "agreement/agreement_run.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <exception>
#include <map>
#include <numeric>
#include <set>
#include <optional>
#include <utility>
#include <variant>

#include "agreement/agreement_columns.h"
#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"
#include "batch/batch_run.h"
#include "batch/in_order.h"
#include "common/file_access.h"
#include "common/number_format.h"
#include "common/thread_memory.h"

namespace fluency {

namespace {

/// The data file names of a folder, in byte order, or why it cannot be listed.
Result<std::vector<std::string>> sortedDataFiles(const std::string& folder) {
  Result<std::vector<std::string>> names = listDataFiles(folder);
  if (names) std::sort(names->begin(), names->end());
  return names;
}

/// The 64 values of one file as numbers, where they are numbers (not N/A): what the statistics
/// take, a fraction of the size of the values themselves.
struct MeasureNumbers {
  std::array<double, kMeasureCount> value{};
  std::bitset<kMeasureCount> available;
};

MeasureNumbers numbersOf(const Measures& measures) {
  MeasureNumbers numbers;
  std::size_t m = 0;
  for (const MeasureValue& value : measures) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      numbers.value[m] = static_cast<double>(*integer);
      numbers.available.set(m);
    } else if (const auto* real = std::get_if<double>(&value)) {
      // An infinite ratio (a division by zero) carries no figure: it counts as N/A.
      if (std::isfinite(*real)) {
        numbers.value[m] = *real;
        numbers.available.set(m);
      }
    }
    ++m;
  }
  return numbers;
}

/// The files of one response, a name (or none) per folder, under the response's name.
struct Response {
  std::string name;
  std::vector<std::string> files;  ///< "" where a folder has none
};

/// One response analysed on any thread: each folder's measures, or why its file failed; the
/// tier comparison of each pair of folders whose files were both analysed, and of all of them.
struct ResponseOutcome {
  std::vector<MeasureNumbers> numbers;
  std::vector<std::optional<std::string>> why;  ///< per folder: the diagnostic line, if it failed
  std::vector<TierAgreement> pairTiers;
  std::optional<RaterTiers> raterTiers;
  std::string view;
};

/// One folder's file of a response as the comparison takes it: its measures as numbers, and,
/// when a page is made, what the page shows of the file (the run's report's analysis).
struct AnalysedSide {
  MeasureNumbers numbers;
  std::optional<FileAnalysis> analysis;
};

/// The comparison's one step per data file, with or without a page: the run's reader and
/// measures, as the run's per-file step takes them, the file's items going into items (emptied
/// first, keeping their room). For a page the file is kept as the run's report keeps it, with
/// its own items (items is left alone) and the measures' details. A file that fails gives the
/// run's diagnostic. The name is not judged by the run table's encoding: the agreement's tables
/// hold names as UTF-8 text on every system.
Result<AnalysedSide> analyseSide(const std::string& path, const std::string& name, bool forPage,
                                 TierItems& items) {
  TierItems own;
  TierItems& read = forPage ? own : items;
  for (const TierInfo& tier : kTierTable) read.of(tier.tier).clear();
  read.names.clear();
  try {
    Result<TierContents> tiers = readTiers(path, &read);
    if (!tiers) return tiers.failure();
    MeasureDetails details;
    const Result<Measures> measures = computeMeasures(*tiers, forPage ? &details : nullptr);
    if (!measures) return measures.failure();
    AnalysedSide side{numbersOf(*measures), std::nullopt};
    if (forPage) {
      side.analysis =
          FileAnalysis{name, std::move(own), std::move(*tiers), std::move(details), *measures};
    }
    return side;
  } catch (const std::exception& e) {
    return notAnalysed(name, e);
  }
}

/// Every pair of places below count, (0, 1), (0, 2), ..., (1, 2), ...
std::vector<std::pair<std::size_t, std::size_t>> placePairs(std::size_t count) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) pairs.emplace_back(i, j);
  }
  return pairs;
}

/// Analyses each folder's file of a response once, then compares the tiers of every pair of
/// folders and of all together. With view given, the first two folders' files are kept as the
/// run's report keeps them, and view is made of them.
ResponseOutcome analyseResponse(const AgreementInput& input, const Response& response,
                                std::size_t index, const AgreementSettings& settings,
                                const PairView& view) {
  const std::size_t k = input.folders.size();
  // Each thread keeps every folder's item lists from response to response: emptied, not freed,
  // so that they grow once per thread rather than for every file.
  TALVEX_THREAD_MEMORY std::vector<TierItems> kept;
  if (kept.size() < k) kept.resize(k);
  std::vector<std::optional<AnalysedSide>> sides(k);
  std::vector<const TierItems*> items(k, nullptr);
  ResponseOutcome outcome;
  outcome.numbers.resize(k);
  outcome.why.resize(k);
  outcome.pairTiers.resize(k * (k - 1) / 2);
  // A file that no other folder has is compared with nothing: it is not analysed.
  const auto present = std::count_if(response.files.begin(), response.files.end(),
                                     [](const std::string& file) { return !file.empty(); });
  if (present < 2) return outcome;
  for (std::size_t f = 0; f < k; ++f) {
    const std::string& file = response.files[f];
    if (file.empty()) continue;
    // The page shows the first two folders' files.
    Result<AnalysedSide> side =
        analyseSide(entryPath(input.folders[f], file), file, view && f < 2, kept[f]);
    if (!side) {
      outcome.why[f] = diagnosticLine(side.failure());
      continue;
    }
    sides[f] = std::move(*side);
    items[f] = sides[f]->analysis ? &sides[f]->analysis->items : &kept[f];
    outcome.numbers[f] = sides[f]->numbers;
  }
  std::size_t p = 0;
  for (const auto& [i, j] : placePairs(k)) {
    TierAgreement& tiers = outcome.pairTiers[p++];
    if (items[i] == nullptr || items[j] == nullptr) continue;
    if (view && i == 0 && j == 1) {
      std::vector<Disagreement> disagreements;
      tiers = compareTiers(*items[0], *items[1], settings, &disagreements);
      outcome.view = view(index, *sides[0]->analysis, *sides[1]->analysis, disagreements);
    } else {
      tiers = compareTiers(*items[i], *items[j], settings);
    }
  }
  if (std::none_of(items.begin(), items.end(), [](const TierItems* x) { return x == nullptr; })) {
    if (k == 2) {
      // Two annotators: their pair's samples are all there is to tally.
      outcome.raterTiers = RaterTiers(2);
      outcome.raterTiers->pauses = tallyOfPairs(outcome.pairTiers[0].pauses);
      outcome.raterTiers->disfluencies = tallyOfPairs(outcome.pairTiers[0].disfluencies);
      outcome.raterTiers->unitFlags = tallyOfPairs(outcome.pairTiers[0].unitErrors);
    } else {
      outcome.raterTiers = compareRaterTiers(items, settings);
    }
  }
  return outcome;
}

/// The name a data file stands for: without the suffix before ".TextGrid", if it has one.
std::string responseName(const std::string& file, const std::string& suffix) {
  constexpr std::string_view kExtension = ".TextGrid";
  if (suffix.empty() || !file.ends_with(kExtension)) return file;
  const std::string_view stem = std::string_view(file).substr(0, file.size() - kExtension.size());
  if (!stem.ends_with(suffix) || stem.size() == suffix.size()) return file;
  return std::string(stem.substr(0, stem.size() - suffix.size())) + std::string(kExtension);
}

/// The responses of the folders, by name, and the files that no response takes.
Result<std::vector<Response>> responsesOf(const AgreementInput& input, unsigned workers,
                                          std::vector<LeftOutFile>& unpaired) {
  const std::size_t k = input.folders.size();
  // The folders are listed side by side; the first (in their order) that cannot be is the
  // failure.
  std::vector<std::vector<std::string>> listed;
  std::optional<Diagnostic> unlisted;
  runInOrder<Result<std::vector<std::string>>>(
      k, threadsFor(k, workers), k, [] { return true; },
      [&](std::size_t f) { return sortedDataFiles(input.folders[f]); },
      [&](std::size_t, Result<std::vector<std::string>> names) {
        if (!names) {
          unlisted = names.failure();
          return false;
        }
        listed.push_back(std::move(*names));
        return true;
      });
  if (unlisted) return *unlisted;
  std::map<std::string, Response> byName;
  if (!input.pairing.table.empty()) {
    std::vector<std::set<std::string>> named(k);
    for (const std::vector<std::string>& row : input.pairing.table) {
      const auto first = std::find_if(row.begin(), row.end(),
                                      [](const std::string& cell) { return !cell.empty(); });
      if (first == row.end()) continue;
      Response& response = byName[*first];
      response.name = *first;
      response.files.resize(k);
      for (std::size_t f = 0; f < k && f < row.size(); ++f) {
        if (row[f].empty()) continue;
        const bool there = std::binary_search(listed[f].begin(), listed[f].end(), row[f]);
        if (there && named[f].insert(row[f]).second) response.files[f] = row[f];
      }
    }
    for (std::size_t f = 0; f < k; ++f) {
      for (const std::string& file : listed[f]) {
        if (!named[f].contains(file)) {
          unpaired.push_back({file, "in " + folderLetter(f) + ", not in the pairing table"});
        }
      }
    }
  } else {
    for (std::size_t f = 0; f < k; ++f) {
      // A plain name goes first, so that a file named with the suffix beside it stays itself.
      std::set<std::string> plain(listed[f].begin(), listed[f].end());
      for (const std::string& file : listed[f]) {
        std::string name = responseName(file, input.pairing.suffix);
        if (name != file && plain.contains(name)) name = file;
        Response& response = byName[name];
        response.name = name;
        response.files.resize(k);
        response.files[f] = file;
      }
    }
  }
  std::vector<Response> responses;
  responses.reserve(byName.size());
  for (auto& [name, response] : byName) responses.push_back(std::move(response));
  return responses;
}

/// Why a response is left out of a pair of folders, or of all: the folders without its file,
/// then the diagnostic of each that failed; nullopt when it is not left out.
std::optional<std::string> whyLeftOut(const Response& response, const ResponseOutcome& outcome,
                                      const std::vector<std::size_t>& folders) {
  std::vector<std::string> present;
  std::vector<std::string> absent;
  for (const std::size_t f : folders) {
    (response.files[f].empty() ? absent : present).push_back(folderLetter(f));
  }
  if (present.empty()) return std::nullopt;
  std::string why;
  const auto join = [](const std::vector<std::string>& letters) {
    std::string text;
    for (const std::string& letter : letters) text += (text.empty() ? "" : ", ") + letter;
    return text;
  };
  // Two folders say where the file is; more say where it is not. A response that some folder
  // lacks is left out for that alone.
  if (!absent.empty()) {
    return folders.size() == 2 ? "only in " + join(present) : "not in " + join(absent);
  }
  for (const std::size_t f : folders) {
    if (!outcome.why[f]) continue;
    if (!why.empty()) why += "; ";
    why += folderLetter(f) + ":" + *outcome.why[f];
  }
  if (why.empty()) return std::nullopt;
  return why;
}

/// One measure's agreement over the pairs of values, in the pairs' order.
MeasureAgreement measureAgreement(
    const std::vector<std::pair<MeasureNumbers, MeasureNumbers>>& values, std::size_t m) {
  MeasureAgreement result;
  result.a.reserve(values.size());
  result.b.reserve(values.size());
  result.pair.reserve(values.size());
  for (std::size_t p = 0; p < values.size(); ++p) {
    const auto& [numbersA, numbersB] = values[p];
    if (!numbersA.available[m] || !numbersB.available[m]) {
      ++result.notAvailable;
      continue;
    }
    result.a.push_back(numbersA.value[m]);
    result.b.push_back(numbersB.value[m]);
    result.pair.push_back(p);
  }
  result.figures = pairedAgreement(result.a, result.b);
  result.spearman = spearmanCorrelation(result.a, result.b);
  result.limits = limitsOfAgreementIntervals(result.a, result.b);
  return result;
}

/// One measure's agreement among all the folders, over the responses compared in all.
RaterMeasureAgreement raterMeasureAgreement(const std::vector<std::vector<MeasureNumbers>>& values,
                                            std::size_t k, std::size_t m) {
  RaterMeasureAgreement result;
  std::vector<double> table;
  std::vector<std::optional<double>> cells;
  table.reserve(values.size() * k);
  cells.reserve(values.size() * k);
  for (const std::vector<MeasureNumbers>& response : values) {
    bool everywhere = true;
    for (const MeasureNumbers& numbers : response) {
      everywhere = everywhere && numbers.available[m];
      cells.push_back(numbers.available[m] ? std::optional(numbers.value[m]) : std::nullopt);
    }
    if (!everywhere) {
      ++result.notAvailable;
      continue;
    }
    for (const MeasureNumbers& numbers : response) table.push_back(numbers.value[m]);
  }
  result.count = table.size() / k;
  result.means.assign(k, std::nullopt);
  if (result.count > 0) {
    for (std::size_t f = 0; f < k; ++f) {
      double sum = 0.0;
      for (std::size_t i = 0; i < result.count; ++i) sum += table[i * k + f];
      result.means[f] = sum / static_cast<double>(result.count);
    }
  }
  result.icc = intraclassForms(table, k);
  result.alpha = krippendorffAlphaInterval(cells, k);
  return result;
}

/// Every measure's figures, of each pair of folders and of all together: each measure's on
/// any of the threads, as they depend on nothing but its values.
void measureAgreements(
    const std::vector<std::vector<std::pair<MeasureNumbers, MeasureNumbers>>>& pairValues,
    const std::vector<std::vector<MeasureNumbers>>& allValues, std::size_t k, unsigned workers,
    AnnotatorAgreement& agreement) {
  // A task per pair of folders and measure, then one per measure for all folders.
  const std::size_t pairTasks = pairValues.size() * kMeasureCount;
  using Figures = std::variant<MeasureAgreement, RaterMeasureAgreement>;
  const unsigned threads = threadsFor(pairTasks + kMeasureCount, workers);
  runInOrder<Figures>(
      pairTasks + kMeasureCount, threads, kAheadPerThread * threads, [] { return true; },
      [&](std::size_t task) -> Figures {
        if (task < pairTasks) {
          return measureAgreement(pairValues[task / kMeasureCount], task % kMeasureCount);
        }
        return raterMeasureAgreement(allValues, k, task - pairTasks);
      },
      [&](std::size_t task, Figures figures) {
        if (task < pairTasks) {
          agreement.pairs[task / kMeasureCount].agreement.measures[task % kMeasureCount] =
              std::get<MeasureAgreement>(std::move(figures));
        } else {
          agreement.measures[task - pairTasks] =
              std::get<RaterMeasureAgreement>(std::move(figures));
        }
        return true;
      });
}

}  // namespace

std::string folderLetter(std::size_t i) {
  if (i < 26) return std::string(1, static_cast<char>('A' + i));
  std::string text(1, '#');
  text += std::to_string(i + 1);
  return text;
}

Result<AnnotatorAgreement> compareAnnotators(const AgreementInput& input,
                                             const AgreementSettings& settings,
                                             unsigned workers, const PairView& view,
                                             const AgreementProgress& progress,
                                             const StopRequest* stop) {
  try {
    const std::size_t k = input.folders.size();
    AnnotatorAgreement agreement;
    agreement.folders = input.folders;
    agreement.pooled = RaterTiers(k);
    std::vector<LeftOutFile> unpaired;
    const auto responses = responsesOf(input, workers, unpaired);
    if (!responses) return responses.failure();
    const auto pairPlaces = placePairs(k);
    for (const auto& [i, j] : pairPlaces) agreement.pairs.push_back({i, j, {}});
    std::vector<std::size_t> everyFolder(k);
    std::iota(everyFolder.begin(), everyFolder.end(), std::size_t{0});

    // Each pair's values of the responses it compares, and all folders' values of those
    // compared in all.
    std::vector<std::vector<std::pair<MeasureNumbers, MeasureNumbers>>> pairValues(
        pairPlaces.size());
    std::vector<std::vector<MeasureNumbers>> allValues;
    // The place of each response among those that the first two folders both have: the index
    // a page's view is given.
    std::vector<std::size_t> viewIndex(responses->size(), 0);
    std::size_t inBoth = 0;
    for (std::size_t r = 0; r < responses->size(); ++r) {
      viewIndex[r] = inBoth;
      if (k >= 2 && !(*responses)[r].files[0].empty() && !(*responses)[r].files[1].empty()) {
        ++inBoth;
      }
    }
    // Each response's outcome, kept in the order of the responses.
    const auto keep = [&](std::size_t r, ResponseOutcome& outcome) {
      if (progress) progress(r + 1, responses->size());
      const Response& response = (*responses)[r];
      for (std::size_t p = 0; p < pairPlaces.size(); ++p) {
        const auto [i, j] = pairPlaces[p];
        FolderAgreement& pair = agreement.pairs[p].agreement;
        if (std::optional<std::string> why = whyLeftOut(response, outcome, {i, j})) {
          pair.leftOut.push_back({response.name, std::move(*why)});
          continue;
        }
        if (response.files[i].empty()) continue;  // in neither
        pair.pooled.add(outcome.pairTiers[p]);
        pair.pairs.push_back({response.name, std::move(outcome.pairTiers[p]),
                              p == 0 ? std::move(outcome.view) : std::string()});
        pairValues[p].emplace_back(outcome.numbers[i], outcome.numbers[j]);
      }
      if (std::optional<std::string> why = whyLeftOut(response, outcome, everyFolder)) {
        agreement.leftOut.push_back({response.name, std::move(*why)});
        return;
      }
      agreement.names.push_back(response.name);
      agreement.pooled.add(*outcome.raterTiers);
      agreement.tiers.push_back(std::move(*outcome.raterTiers));
      allValues.push_back(std::move(outcome.numbers));
    };
    // The responses go to the threads a few at a time, so that handing them over costs little
    // beside analysing them, yet every thread has many to take.
    const unsigned threads = threadsFor(responses->size(), workers);
    const std::size_t chunk = std::clamp<std::size_t>(responses->size() / (8 * threads), 1, 4);
    const std::size_t chunks = (responses->size() + chunk - 1) / chunk;
    if (progress) progress(0, responses->size());
    runInOrder<std::vector<ResponseOutcome>>(
        chunks, threadsFor(chunks, threads),
        std::max<std::size_t>(kAheadPerThread * threads / chunk, threads), [] { return true; },
        [&](std::size_t c) {
          std::vector<ResponseOutcome> outcomes;
          for (std::size_t r = c * chunk; r < std::min(responses->size(), (c + 1) * chunk); ++r) {
            outcomes.push_back(
                analyseResponse(input, (*responses)[r], viewIndex[r], settings, view));
          }
          return outcomes;
        },
        [&](std::size_t c, std::vector<ResponseOutcome> outcomes) {
          for (std::size_t i = 0; i < outcomes.size(); ++i) keep(c * chunk + i, outcomes[i]);
          return stop == nullptr || !stop->requested();
        });
    if (stop != nullptr && stop->requested()) {
      return Diagnostic{{}, 0, "The comparison was stopped before its end"};
    }
    const auto byName = [](const LeftOutFile& x, const LeftOutFile& y) { return x.name < y.name; };
    for (FolderPairAgreement& pair : agreement.pairs) {
      for (const LeftOutFile& file : unpaired) {
        const std::string letter = file.why.substr(3, file.why.find(',') - 3);
        if (letter == folderLetter(pair.first) || letter == folderLetter(pair.second)) {
          pair.agreement.leftOut.push_back(file);
        }
      }
      std::stable_sort(pair.agreement.leftOut.begin(), pair.agreement.leftOut.end(), byName);
    }
    agreement.leftOut.insert(agreement.leftOut.end(), unpaired.begin(), unpaired.end());
    std::stable_sort(agreement.leftOut.begin(), agreement.leftOut.end(), byName);
    measureAgreements(pairValues, allValues, k, workers, agreement);
    return agreement;
  } catch (const std::exception& e) {
    return Diagnostic{{}, 0, std::string("The comparison stopped: ") + e.what()};
  }
}

Result<FolderAgreement> compareFolders(const AgreementFolders& folders,
                                       const AgreementSettings& settings, unsigned workers,
                                       const PairView& view, const AgreementProgress& progress) {
  Result<AnnotatorAgreement> all = compareAnnotators({{folders.folderA, folders.folderB}, {}},
                                                     settings, workers, view, progress);
  if (!all) return all.failure();
  return std::move(all->pairs.front().agreement);
}

std::string figureText(const Figure& figure) {
  return figure ? formatReal(*figure) : std::string("N/A");
}

std::string_view measureAgreementHeading() {
  static const std::string heading = "measure" + headingsOf(pairMeasureColumns());
  return heading;
}

std::string_view tierAgreementHeading() {
  static const std::string heading = "file" + headingsOf(pairTierColumns());
  return heading;
}

std::string measureAgreementTable(const FolderAgreement& agreement) {
  std::string table(measureAgreementHeading());
  table += kTableLineEnd;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    table += kMeasureTable[m].title;
    appendCells(table, pairMeasureColumns(), agreement.measures[m]);
    table += kTableLineEnd;
  }
  return table;
}

std::string tierAgreementTable(const FolderAgreement& agreement) {
  std::string table(tierAgreementHeading());
  table += kTableLineEnd;
  for (const ComparedPair& pair : agreement.pairs) {
    // Names that are not plain text go escaped, as in measures.csv.
    table += identifierCell(displayName(pair.name));
    appendCells(table, pairTierColumns(), pair.tiers);
    table += kTableLineEnd;
  }
  table += "all pairs";
  appendCells(table, pairTierColumns(), agreement.pooled);
  table += kTableLineEnd;
  return table;
}

}  // namespace fluency
