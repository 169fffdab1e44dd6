// SPDX-License-Identifier: MIT
// A run on many threads against the same run on one: the log, the table, the observer's calls
// and the outcome must not differ by a byte, whatever the folder holds and wherever it fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "common/number_format.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fluency {
namespace {

/// "f7.TextGrid" and the like, built piece by piece (GCC 12 warns wrongly of an overlapping copy
/// for the one-expression form).
std::string dataFileName(const char* prefix, int i) {
  std::string name = prefix;
  name += std::to_string(i);
  name += ".TextGrid";
  return name;
}

namespace fs = std::filesystem;
using testing::TempFolder;

/// Every call a run makes to its log and its observer, in order, each checked to come on the
/// thread that made the recorder (the run's caller).
class Recorder final : public MessageLog, public RunObserver {
 public:
  void appendLine(std::string_view text) override {
    check();
    text_ += text;
    text_ += '\n';
  }
  void appendPlain(std::string_view text) override {
    check();
    text_ += text;
  }
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note>) override {
    check();
    text_ += "[analysed ";
    text_ += analysis.name;
    text_ += ": " + std::to_string(analysis.tiers.SYLL.size()) + " syllables, " +
             std::to_string(analysis.items.SYLL.size()) + " SYLL items, " +
             std::to_string(analysis.details.placement.size()) + " pauses placed,";
    for (const MeasureValue& value : analysis.measures) {
      text_ += ' ';
      text_ += formatValue(value);
    }
    text_ += "]\n";
  }
  void failed(std::string_view name, const Diagnostic& why) override {
    check();
    text_ += "[failed ";
    text_ += name;
    text_ += ':';
    text_ += diagnosticLine(why);
    text_ += "]\n";
  }
  void stopped(const Diagnostic& why) override {
    check();
    text_ += "[stopped:";
    text_ += diagnosticLine(why);
    text_ += "]\n";
  }

  const std::string& text() const { return text_; }
  bool offThread() const { return offThread_; }

 private:
  void check() {
    if (std::this_thread::get_id() != owner_) offThread_ = true;
  }

  std::thread::id owner_ = std::this_thread::get_id();
  std::string text_;
  bool offThread_ = false;
};

/// What a run left: its outcome, its log (with the observer's calls when observed) and table.
struct Seen {
  RunOutcome outcome;
  std::string log;
  std::string table;
  bool offThread;
};

Seen runOver(const TempFolder& folder, unsigned workers, bool observed) {
  Recorder recorder;
  const RunOutcome outcome =
      runFolder(folder.dir(), recorder, observed ? &recorder : nullptr, workers);
  return {outcome, recorder.text(), folder.read("measures.csv"), recorder.offThread()};
}

void expectSame(const Seen& many, const Seen& one) {
  EXPECT_EQ(many.outcome, one.outcome);
  EXPECT_EQ(many.log, one.log);
  EXPECT_EQ(many.table, one.table);
  EXPECT_FALSE(many.offThread);
  EXPECT_FALSE(one.offThread);
}

/// The data file names of a folder in the order the platform lists them.
std::vector<std::string> listingOrder(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".TextGrid") && name[0] != '.') names.push_back(name);
  }
  return names;
}

std::string workedExample() { return testing::textGrid(testing::workedExampleTiers()); }

/// A large file that still gives a row: an AS-unit label of several megabytes.
std::string slowFile() {
  std::string text = workedExample();
  text.replace(text.find("text = \"e-2\""), 12,
               "text = \"e-2" + std::string(8'000'000, 'x') + "2\"");
  return text;
}

std::string withoutSent() {
  auto tiers = testing::workedExampleTiers();
  tiers.pop_back();
  return testing::textGrid(tiers);
}

TEST(ParallelRun, ASlowFirstFileAndAFailureOnEightWorkers) {
  TempFolder folder;
  for (int i = 0; i < 60; ++i) folder.write(dataFileName("f", i), workedExample());
  const std::vector<std::string> order = listingOrder(folder);
  ASSERT_EQ(order.size(), 60U);
  // Rewriting a file keeps its place in the listing.
  folder.write(order[0], slowFile());
  folder.write(order[30], withoutSent());

  std::string expectedLog;
  for (std::size_t i = 0; i <= 30; ++i) expectedLog += "Working on " + order[i] + "\n";
  expectedLog += " SENT tier not found\nAll done.";
  for (const bool observed : {false, true}) {
    SCOPED_TRACE(observed ? "observed" : "not observed");
    const Seen one = runOver(folder, 1, observed);
    const Seen eight = runOver(folder, 8, observed);
    expectSame(eight, one);
    EXPECT_EQ(eight.outcome, RunOutcome::FileFailed);
    if (!observed) {
      EXPECT_EQ(eight.log, expectedLog);
    }
    // Thirty rows, none of a file after the failed one.
    EXPECT_EQ(std::count(eight.table.begin(), eight.table.end(), '\n'), 31);
    for (std::size_t i = 31; i < order.size(); ++i) {
      const std::string stem = order[i].substr(0, order[i].size() - 9);
      EXPECT_EQ(eight.table.find("\"=\"\"" + stem + "\"\"\""), std::string::npos);
      EXPECT_EQ(eight.log.find(order[i]), std::string::npos);
    }
  }
}

#ifndef _WIN32
/// The kinds of entry a random folder mixes.
enum class Entry { good, example, failing, unreadable, removed, other };

/// Fills folder with a random mix of data files: good ones, real Praat files, files that fail
/// in several ways, entries that cannot be read (a folder, a FIFO) and names whose file is
/// gone by the time it is read (a link to nothing: listed, then not found). Returns how many
/// data entries it made.
std::size_t fillRandomly(const TempFolder& folder, std::mt19937& random,
                         const std::vector<std::string>& examples) {
  static const std::vector<std::string> failing = [] {
    const std::string full = workedExample();
    std::string notANumber = full;
    notANumber.replace(notANumber.find("xmax = 0.5 "), 11, "xmax = 0,5 ");
    std::vector<testing::Tier> noUnit = testing::workedExampleTiers();
    testing::replaceTier(noUnit, testing::intervalTier("ASUN", {{"0", "5", "x"}}));
    return std::vector<std::string>{withoutSent(), notANumber, testing::textGrid(noUnit),
                                    full.substr(0, full.size() / 2), "", "\xff\xfe\x41"};
  }();
  std::uniform_int_distribution<int> files(0, 14);
  std::uniform_int_distribution<int> roll(0, 99);
  const int count = files(random);
  std::size_t made = 0;
  for (int i = 0; i < count; ++i) {
    const int r = roll(random);
    const Entry kind = r < 60   ? Entry::good
                       : r < 75 ? Entry::example
                       : r < 85 ? Entry::failing
                       : r < 90 ? Entry::unreadable
                       : r < 95 ? Entry::removed
                                : Entry::other;
    const std::string name = dataFileName("r", i);
    const fs::path path = folder.path() / name;
    switch (kind) {
      case Entry::good:
        folder.write(name, workedExample());
        break;
      case Entry::example:
        folder.write(name, examples[static_cast<std::size_t>(roll(random)) % examples.size()]);
        break;
      case Entry::failing:
        folder.write(name, failing[static_cast<std::size_t>(roll(random)) % failing.size()]);
        break;
      case Entry::unreadable:
        if (roll(random) % 2 == 0) {
          fs::create_directory(path);
        } else {
          ::mkfifo(path.c_str(), 0644);
        }
        break;
      case Entry::removed:
        fs::create_symlink(folder.path() / ("gone" + std::to_string(i)), path);
        break;
      case Entry::other:
        folder.write(roll(random) % 2 == 0 ? "._" + name : "r" + std::to_string(i) + ".txt",
                     workedExample());
        continue;
    }
    ++made;
  }
  return made;
}

TEST(ParallelRun, RandomFoldersGiveWhatOneThreadGives) {
  std::vector<std::string> examples;
  for (const auto& entry : fs::directory_iterator(TALVEX_EXAMPLES)) {
    if (entry.path().extension() == ".TextGrid") {
      examples.push_back(TempFolder::readFile(entry.path()));
    }
  }
  ASSERT_FALSE(examples.empty());
  // TALVEX_RANDOM_FOLDERS asks for a longer stress run.
  const char* asked = std::getenv("TALVEX_RANDOM_FOLDERS");
  const int folders = asked != nullptr ? std::atoi(asked) : 3000;
  std::mt19937 random(13);
  std::uniform_int_distribution<unsigned> workers(2, 8);
  int failedRuns = 0;
  for (int f = 0; f < folders; ++f) {
    SCOPED_TRACE("folder " + std::to_string(f));
    TempFolder folder;
    fillRandomly(folder, random, examples);
    const bool observed = f % 3 == 0;
    const Seen one = runOver(folder, 1, observed);
    const Seen many = runOver(folder, workers(random), observed);
    expectSame(many, one);
    if (one.outcome == RunOutcome::FileFailed) ++failedRuns;
    if (::testing::Test::HasFailure()) break;
  }
  // The mix reaches both ends of a run.
  EXPECT_GT(failedRuns, folders / 10);
  EXPECT_LT(failedRuns, folders * 9 / 10);
}

/// Data files removed while a run reads them: whatever the timing, the run shows the files
/// in listing order up to the first that fails, with one diagnostic, and a row for each file
/// it showed before that one.
TEST(ParallelRun, FilesRemovedWhileTheRunReadsThem) {
  const char* asked = std::getenv("TALVEX_RANDOM_FOLDERS");
  const int rounds = asked != nullptr ? std::atoi(asked) / 10 : 100;
  std::mt19937 random(7);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder folder;
    for (int i = 0; i < 40; ++i) {
      folder.write(dataFileName("f", i), workedExample());
    }
    const std::vector<std::string> order = listingOrder(folder);
    std::vector<std::string> doomed = order;
    std::shuffle(doomed.begin(), doomed.end(), random);
    doomed.resize(5);
    std::atomic<bool> go{false};
    std::thread remover([&] {
      while (!go) std::this_thread::yield();
      for (const std::string& name : doomed) {
        std::error_code ignored;
        fs::remove(folder.path() / name, ignored);
        std::this_thread::yield();
      }
    });
    Recorder recorder;
    go = true;
    const RunOutcome outcome = runFolder(folder.dir(), recorder, &recorder, 4);
    remover.join();
    EXPECT_FALSE(recorder.offThread());

    // Walk the listing: a removed file may be missing from the run's own listing, or fail
    // when read; every other file shows with its observer's line, up to the first failure.
    const std::string& log = recorder.text();
    std::string expected;
    std::size_t rows = 0;
    bool failed = false;
    for (const std::string& name : order) {
      const std::string progress = "Working on " + name + "\n";
      const bool gone = std::find(doomed.begin(), doomed.end(), name) != doomed.end();
      if (log.compare(expected.size(), progress.size(), progress) != 0) {
        if (gone) continue;
        break;  // the comparison below shows where
      }
      expected += progress;
      const std::string diagnostic = " " + name + ": cannot be opened (No such file or directory)";
      const std::string failedLines =
          diagnostic + "\n[failed " + name + ":" + diagnostic + "]\n";
      if (gone && log.compare(expected.size(), failedLines.size(), failedLines) == 0) {
        expected += failedLines;
        failed = true;
        break;
      }
      // A file that was read gives its observer's line (its text is checked elsewhere).
      const std::size_t at = expected.size();
      const std::size_t end = log.find('\n', at);
      const std::string next = end == std::string::npos ? "" : log.substr(at, end + 1 - at);
      if (!next.starts_with("[analysed " + name + ":")) break;
      expected += next;
      ++rows;
    }
    expected += "All done.";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(outcome, failed ? RunOutcome::FileFailed : RunOutcome::AllAnalysed);
    const std::string table = folder.read("measures.csv");
    EXPECT_EQ(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')), rows + 1);
    if (::testing::Test::HasFailure()) break;
  }
}
#endif

}  // namespace
}  // namespace fluency
