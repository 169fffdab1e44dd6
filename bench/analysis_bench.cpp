// SPDX-License-Identifier: MIT
// Micro-benchmarks of the analysis of one data file held in memory: reading the five tiers
// (readTierText), computing the 64 measures (computeMeasures), and both in a row, in bytes of
// TextGrid text per second.
//
// The inputs are the benchmark corpus that bench/gen_corpus.py writes: the folder named by
// TALVEX_BENCH_CORPUS, else <build>/bench-corpus. What is missing there is generated on the
// first run (seed 1), so the first run of the 1,000,000-item case takes a while longer.
//
//     talvex_analysis_bench --benchmark_filter=ReadAndMeasure
//
// Cases: long1k, long10k, long100k, long1m (one recording whose tiers hold that many items in
// all) and typical (every file of the 2,000 one-minute responses, one after the other).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/speech_measures.h"
#include "analysis/tier_reader.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string name;
  std::vector<std::string> files;  // the bytes of each data file
  std::size_t bytes = 0;
};

fs::path corpusRoot() {
  const char* env = std::getenv("TALVEX_BENCH_CORPUS");
  return (env != nullptr && *env != '\0') ? fs::path(env) : fs::path(TALVEX_BENCH_DEFAULT_CORPUS);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

bool generate(const std::string& arguments) {
  const std::string command = std::string("\"") + TALVEX_BENCH_PYTHON + "\" \"" +
                              TALVEX_BENCH_GENERATOR + "\" " + arguments;
  std::fprintf(stderr, "generating: %s\n", command.c_str());
  return std::system(command.c_str()) == 0;
}

std::vector<fs::path> dataFilesOf(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->path().extension() == ".TextGrid") found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<Case> loadCase(const std::string& name, const std::string& generatorArguments) {
  const fs::path folder = corpusRoot() / name;
  if (dataFilesOf(folder).empty() &&
      !generate(generatorArguments + " --out \"" +
                (name == "typical" ? folder : folder / "recording.TextGrid").string() + "\"")) {
    return std::nullopt;
  }
  Case c;
  c.name = name;
  for (const fs::path& path : dataFilesOf(folder)) {
    c.files.push_back(readFile(path));
    c.bytes += c.files.back().size();
  }
  if (c.files.empty()) return std::nullopt;
  return c;
}

/// Fails the benchmark unless the file gives its measures: a benchmark of a file that stops
/// early would measure the wrong thing.
bool analyse(std::string bytes, benchmark::State& state) {
  const auto tiers = fluency::readTierText(std::move(bytes), "bench.TextGrid");
  if (!tiers) {
    state.SkipWithError("readTierText failed");
    return false;
  }
  const auto measures = fluency::computeMeasures(*tiers);
  benchmark::DoNotOptimize(measures);
  if (!measures) {
    state.SkipWithError("computeMeasures failed");
    return false;
  }
  return true;
}

void BM_ReadAndMeasure(benchmark::State& state, const Case* c) {
  std::vector<std::string> copies;
  for (auto _ : state) {
    state.PauseTiming();
    copies = c->files;  // readTierText takes the bytes by value, as the batch run moves them in
    state.ResumeTiming();
    for (std::string& bytes : copies) {
      if (!analyse(std::move(bytes), state)) return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->bytes));
  state.counters["files"] = static_cast<double>(c->files.size());
}

void BM_ReadTiers(benchmark::State& state, const Case* c) {
  std::vector<std::string> copies;
  for (auto _ : state) {
    state.PauseTiming();
    copies = c->files;
    state.ResumeTiming();
    for (std::string& bytes : copies) {
      auto tiers = fluency::readTierText(std::move(bytes), "bench.TextGrid");
      benchmark::DoNotOptimize(tiers);
      if (!tiers) {
        state.SkipWithError("readTierText failed");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->bytes));
}

void BM_Measures(benchmark::State& state, const Case* c) {
  std::vector<fluency::TierContents> read;
  for (const std::string& bytes : c->files) {
    auto tiers = fluency::readTierText(bytes, "bench.TextGrid");
    if (!tiers) {
      state.SkipWithError("readTierText failed");
      return;
    }
    read.push_back(std::move(*tiers));
  }
  for (auto _ : state) {
    for (const fluency::TierContents& tiers : read) {
      auto measures = fluency::computeMeasures(tiers);
      benchmark::DoNotOptimize(measures);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->bytes));
}

/// Loads (or first generates) the corpus and registers every case before main starts, so that
/// BENCHMARK_MAIN's own main runs them.
const bool kRegistered = [] {
  static const std::vector<std::pair<std::string, std::string>> kCases = {
      {"typical", "typical --count 2000 --seed 1"}, {"long1k", "long --items 1000 --seed 1"},
      {"long10k", "long --items 10000 --seed 1"},   {"long100k", "long --items 100000 --seed 1"},
      {"long1m", "long --items 1000000 --seed 1"},
  };
  static std::vector<Case> cases;  // outlives the registered benchmarks
  cases.reserve(kCases.size());
  for (const auto& [name, arguments] : kCases) {
    if (auto c = loadCase(name, arguments)) {
      cases.push_back(std::move(*c));
    } else {
      std::fprintf(stderr, "no corpus for %s under %s\n", name.c_str(),
                   corpusRoot().string().c_str());
      std::exit(1);
    }
  }
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("ReadAndMeasure/" + c.name).c_str(), BM_ReadAndMeasure, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("ReadTiers/" + c.name).c_str(), BM_ReadTiers, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("Measures/" + c.name).c_str(), BM_Measures, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
