// SPDX-License-Identifier: MIT
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/file_access.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace fluency {
namespace {

using testing::RecordingLog;
using testing::TempFolder;

// The table's line end: Windows programs expect CR LF.
#ifdef _WIN32
constexpr const char* kTableLineEnd = "\r\n";
#else
constexpr const char* kTableLineEnd = "\n";
#endif

// First line of each expected table. The tests append workedRow() results to it and compare whole
// files, so every byte counts, line ends included.
const std::string kHeadingLine = measuresHeading() + kTableLineEnd;

std::string workedExample() { return testing::textGrid(testing::workedExampleTiers()); }

// Drops the last tier of the worked example. This works as long as SENT stays last there: the
// tests that use it expect "SENT tier not found".
std::string withoutSent() {
  auto tiers = testing::workedExampleTiers();
  tiers.pop_back();
  return testing::textGrid(tiers);
}

// Builds the table line expected for a file with the worked example's contents. Stem a gives the
// cell "=""a""", which a CSV reader turns into ="a", a formula that a spreadsheet shows as text,
// so a stem like 01 keeps its zero. The stem goes in without escaping, so it must hold no quote
// and no line end.
std::string workedRow(const std::string& stem) {
  return "\"=\"\"" + stem + "\"\"\"," + std::string(testing::kWorkedExampleValues) + kTableLineEnd;
}

/// The data file names of a folder in the order the platform lists them.
std::vector<std::string> listingOrder(const TempFolder& folder) {
  // The order of directory_iterator is unspecified, so the tests that need an order take it from
  // here and don't assume that a comes before b.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    // ".TextGrid" has 9 characters, so a longer name has a stem before it. The match is
    // case-sensitive, and names with a leading dot, such as "._a.TextGrid", are left out.
    if (name.size() > 9 && name.ends_with(".TextGrid") && name[0] != '.') names.push_back(name);
  }
  return names;
}

TEST(BatchRun, HeadingHasSubjAndThe64Titles) {
  const std::string heading = measuresHeading();
  EXPECT_TRUE(heading.starts_with("Subj,1. total response time,2. speech time,"));
  EXPECT_TRUE(heading.ends_with(",63. DM count,64. DM time"));
  // 64 commas separate 65 titles: Subj and the 64 numbered measures.
  EXPECT_EQ(std::count(heading.begin(), heading.end(), ','), 64);
}

// An existing measures.csv may be replaced when it is empty or when its first line is exactly the
// heading, with LF, CR LF or no line end. Any other content makes the folder unusable and has to
// survive untouched.
TEST(BatchRun, KeepsATableThatItDidNotWrite) {
  struct Row {
    const char* why;
    std::string table;
    // True when the run may overwrite the table; false when it must refuse and leave the bytes as
    // they are.
    bool replaced;
  };
  const std::vector<Row> rows = {
      {"a user's own table", "Name,Score\nanna,3\n", false},
      {"a heading with one title changed", "Subj,1. total time\n", false},
      {"a table whose heading begins with a blank", " " + kHeadingLine, false},
      {"one line without a line end", "notes", false},
      {"an earlier table", kHeadingLine + workedRow("old"), true},
      {"an earlier table with CR LF", measuresHeading() + "\r\n", true},
      {"an earlier table holding the heading alone, without a line end", measuresHeading(), true},
      {"an empty file", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // A new folder for each row, so that the table left by one case is not what the next one
    // finds.
    TempFolder folder;
    folder.write("a.TextGrid", workedExample());
    folder.write("measures.csv", row.table);
    RecordingLog log;
    const RunOutcome outcome = runFolder(folder.dir(), log);
    if (row.replaced) {
      EXPECT_EQ(outcome, RunOutcome::AllAnalysed);
      // The old rows must be gone: the run writes the table anew and does not append to it.
      EXPECT_EQ(folder.read("measures.csv"), kHeadingLine + workedRow("a"));
    } else {
      EXPECT_EQ(outcome, RunOutcome::FolderUnusable);
      EXPECT_EQ(folder.read("measures.csv"), row.table);
      // The refusal is the whole log. Neither a "Working on" line nor "All done." may appear,
      // since the table is checked before any file is shown.
      EXPECT_EQ(log.text(), " Not replacing " + folder.dir() +
                                "measures.csv: this measures.csv was not written by Talvex "
                                "Calculator (its first line is not the table's heading); move "
                                "or rename it, then run again\n");
    }
  }
}

// The name passes through two layers of quoting, one for the formula's string and one for the CSV
// cell. For a"b.TextGrid the stem a"b becomes ="a""b" as a formula, and doubling each quote again
// for CSV gives "=""a""""b""".
TEST(BatchRun, IdentifierCell) {
  struct Row {
    const char* why;
    std::string name;
    std::string cell;
  };
  const std::vector<Row> rows = {
      {"the extension goes", "s01.TextGrid", "\"=\"\"s01\"\"\""},
      {"only the last extension goes", "a.b.TextGrid", "\"=\"\"a.b\"\"\""},
      {"blanks stay", "s 01 .TextGrid", "\"=\"\"s 01 \"\"\""},
      {"leading dots start no extension", "..x", "\"=\"\"..x\"\"\""},
      {"no extension", "plain", "\"=\"\"plain\"\"\""},
      {"a final dot", "a.", "\"=\"\"a\"\"\""},
      {"a quote is doubled twice", "a\"b.TextGrid", "\"=\"\"a\"\"\"\"b\"\"\""},
      {"line ends become blanks", "a\r\nb.TextGrid", "\"=\"\"a  b\"\"\""},
      {"non-ASCII bytes stay",
       "\xc3\xa7"
       "a.TextGrid",
       "\"=\"\"\xc3\xa7"
       "a\"\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(identifierCell(row.name), row.cell);
  }
}

// Of the files written here only a.TextGrid and b.TextGrid count as data. The others fail on the
// extension, on its letter case or on the leading dot, and must leave no trace in the log or the
// table.
TEST(BatchRun, AnalysesTheDataFilesInListingOrderAndReplacesTheTable) {
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  folder.write("b.TextGrid", workedExample());
  folder.write("notes.txt", workedExample());
  folder.write("c.textgrid", workedExample());
  folder.write("._a.TextGrid", "junk");
  folder.write(".TextGrid", "junk");
  // An earlier table with two rows, as many as the new one will have, so that a run which kept the
  // old rows would be noticed by their names.
  folder.write("measures.csv", kHeadingLine + workedRow("earlier") + workedRow("table"));
  RecordingLog log;
  EXPECT_EQ(runFolder(folder.dir(), log), RunOutcome::AllAnalysed);

  std::string expectedLog;
  std::string expectedTable = kHeadingLine;
  for (const std::string& name : listingOrder(folder)) {
    expectedLog += "Working on " + name + "\n";
    // Cuts the 9 characters of ".TextGrid" to get the stem.
    expectedTable += workedRow(name.substr(0, name.size() - 9));
  }
  // Guards the expectation itself, because listingOrder() filters names with a rule of its own.
  // Two lines of 22 characters make 44; if the helper let a third name through or lost one, the
  // size would differ.
  EXPECT_EQ(expectedLog.size(), std::string("Working on a.TextGrid\n").size() * 2);
  // The closing text carries no line end; the command-line program adds one.
  EXPECT_EQ(log.text(), expectedLog + "All done.");
  EXPECT_EQ(folder.read("measures.csv"), expectedTable);
}

// entryPath() puts "/" between folder and name unless the folder is empty or already ends with "/"
// or a backslash. On Windows a drive such as "C:" gets none either, because "C:/" would mean the
// drive's root and not its current folder.
TEST(BatchRun, TheFolderIsTheTextTheUserGaveAndItsEntriesFollowIt) {
  struct Row {
    std::string folder, name, path;
  };
  const std::vector<Row> rows = {
      {"data", "a.TextGrid", "data/a.TextGrid"},
      {"data/", "a.TextGrid", "data/a.TextGrid"},
      {"data\\", "a.TextGrid", "data\\a.TextGrid"},  // the window's Browse rule: no "/" after it
      {"", "measures.csv", "measures.csv"},           // the current folder
#ifdef _WIN32
      {"C:", "measures.csv", "C:measures.csv"},  // drive C's current folder
#else
      {"C:", "measures.csv", "C:/measures.csv"},  // a folder named so
#endif
  };
  for (const Row& row : rows) EXPECT_EQ(entryPath(row.folder, row.name), row.path) << row.folder;

  // Given without its separator, the folder is named so in the run's messages and still holds
  // the table.
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  // dir() ends with a separator; cutting the last character gives the same folder as a user might
  // type it.
  const std::string bare = folder.dir().substr(0, folder.dir().size() - 1);
  RecordingLog log;
  EXPECT_EQ(runFolder(bare, log), RunOutcome::AllAnalysed);
  EXPECT_EQ(folder.read("measures.csv"), kHeadingLine + workedRow("a"));
  RecordingLog missingLog;
  // The name must appear in the message as it was given, with no separator added.
  EXPECT_EQ(runFolder(bare + "-missing", missingLog), RunOutcome::FolderUnusable);
  EXPECT_EQ(missingLog.text(), " The data folder " + bare + "-missing does not exist\n");
}

// The files before the failing one keep their rows, and those after it are not even announced. How
// many rows that makes depends on the platform's listing: with a, b, c there is one row, with b
// first there is none.
TEST(BatchRun, StopsAtTheFirstFileThatFails) {
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  folder.write("b.TextGrid", withoutSent());
  folder.write("c.TextGrid", workedExample());
  RecordingLog log;
  EXPECT_EQ(runFolder(folder.dir(), log), RunOutcome::FileFailed);

  std::string expectedLog;
  std::string expectedTable = kHeadingLine;
  for (const std::string& name : listingOrder(folder)) {
    expectedLog += "Working on " + name + "\n";
    if (name == "b.TextGrid") {
      expectedLog += " SENT tier not found\n";
      // Nothing after the failing file is expected, neither in the log nor in the table.
      break;
    }
    expectedTable += workedRow(name.substr(0, 1));
  }
  // A failed file still ends the log with "All done."; an unusable folder or table does not.
  EXPECT_EQ(log.text(), expectedLog + "All done.");
  EXPECT_EQ(folder.read("measures.csv"), expectedTable);
}

// The extension must end the name, so "a.TextGrid.txt" is no data file. The earlier table is still
// replaced, and its old row is lost even though no new one is made.
TEST(BatchRun, AFolderWithoutDataFilesGetsTheHeadingAlone) {
  TempFolder folder;
  folder.write("a.TextGrid.txt", workedExample());
  folder.write("measures.csv", kHeadingLine + workedRow("old"));
  RecordingLog log;
  EXPECT_EQ(runFolder(folder.dir(), log), RunOutcome::NoDataFile);
  EXPECT_EQ(log.text(), "No data file found. They must end with .TextGrid");
  EXPECT_EQ(folder.read("measures.csv"), kHeadingLine);
}

// Each entry is listed as a data file by its name and fails only when it is read. The log then
// holds the progress line, one diagnostic and the closing text, and the table holds its heading
// alone.
TEST(BatchRun, FilesThatCannotBeReadFailWithOneDiagnostic) {
  struct Row {
    const char* why;
    // The garbage row gives its length of 5 explicitly, because a plain literal would end at its
    // leading zero byte.
    std::string bytes;
    // True makes x.TextGrid a directory; bytes is then not used.
    bool folder;
    std::string diagnostic;
  };
  const std::vector<Row> rows = {
      {"a folder named like a data file", "", true,
       " x.TextGrid: is not a regular file, so it cannot be read as a data file\n"},
      {"binary garbage", std::string("\x00\xff\x10\x80\xfe", 5), false, " SYLL tier not found\n"},
      {"bad UTF-8 after the mark", "\xef\xbb\xbf\xff", false,
       " x.TextGrid: the file starts with a UTF-8 byte-order mark but is not valid UTF-8\n"},
      {"no AS-unit",
       [] {
         auto tiers = testing::workedExampleTiers();
         // The ASUN tier stays present but has no intervals, so the failure is about the missing
         // units and not about a missing tier.
         testing::replaceTier(tiers, testing::intervalTier("ASUN", {}));
         return testing::textGrid(tiers);
       }(),
       false, " No AS-UNIT found.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    if (row.folder) {
      std::filesystem::create_directory(folder.path() / "x.TextGrid");
    } else {
      folder.write("x.TextGrid", row.bytes);
    }
    RecordingLog log;
    EXPECT_EQ(runFolder(folder.dir(), log), RunOutcome::FileFailed);
    EXPECT_EQ(log.text(), "Working on x.TextGrid\n" + row.diagnostic + "All done.");
    EXPECT_EQ(folder.read("measures.csv"), kHeadingLine);
  }
}

/// An observer that writes down what it is told, one line per call.
class RecordingObserver final : public RunObserver {
 public:
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note>) override {
    note("analysed ", analysis.name, " ", std::to_string(analysis.measures.size()));
  }
  // diagnosticLine() begins with a blank and has no line end, so the ":" before it and the '\n'
  // from note() give "failed a.TextGrid: SENT tier not found".
  void failed(std::string_view name, const Diagnostic& why) override {
    note("failed ", name, ":", diagnosticLine(why));
  }
  // No file is involved, so the name is empty and the line reads "stopped: " and the reason.
  void stopped(const Diagnostic& why) override { note("stopped", "", ":", diagnosticLine(why)); }
  std::string calls;

 private:
  void note(std::string_view call, std::string_view name, std::string_view separator,
            const std::string& rest) {
    calls += call;
    calls += name;
    calls += separator;
    calls += rest;
    calls += '\n';
  }
};

TEST(BatchRun, TheObserverGetsEachFileAndTheReasonOfAFailure) {
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  RecordingLog log;
  RecordingObserver observer;
  EXPECT_EQ(runFolder(folder.dir(), log, &observer), RunOutcome::AllAnalysed);
  EXPECT_EQ(observer.calls, "analysed a.TextGrid 64\n");

  // Overwrites the data file in the same folder. The table from the first run is still there and
  // is accepted as an earlier one by its heading.
  folder.write("a.TextGrid", withoutSent());
  RecordingLog failedLog;
  RecordingObserver failedObserver;
  EXPECT_EQ(runFolder(folder.dir(), failedLog, &failedObserver), RunOutcome::FileFailed);
  EXPECT_EQ(failedObserver.calls, "failed a.TextGrid: SENT tier not found\n");
  // The log holds the diagnostic once, as without an observer.
  EXPECT_EQ(failedLog.text(), "Working on a.TextGrid\n SENT tier not found\nAll done.");

  RecordingLog noneLog;
  RecordingObserver noneObserver;
  EXPECT_EQ(runFolder("", noneLog, &noneObserver), RunOutcome::FolderUnusable);
  // When the folder is unusable, stopped() is the one call made: no file was reached, so neither
  // analysed() nor failed() is due.
  EXPECT_EQ(noneObserver.calls,
            "stopped: No data folder chosen: choose your data folder with Browse first.\n");
}

TEST(BatchRun, AnObserverThatOnlyCountsGetsEachFileByNameAndTheSameTable) {
  // The window follows a plain run for its progress: the run keeps no analysis for it.
  struct Counter final : RunObserver {
    // With false the run must not call prepare(), must pass a null note and must release the tiers
    // before analysed(). The three overrides below check just that.
    bool keepsAnalyses() const override { return false; }
    std::unique_ptr<Note> prepare(const FileAnalysis&) const override {
      // Records a failure without ending the test, so the remaining checks still run.
      ADD_FAILURE() << "prepare called for an observer that keeps no analysis";
      return nullptr;
    }
    void analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) override {
      // Writes ";" when the tiers are empty and there is no note, and " kept;" otherwise. The
      // expected "a.TextGrid;" therefore proves both at once.
      names += analysis.name + (analysis.tiers.SYLL.empty() && !note ? ";" : " kept;");
    }
    void failed(std::string_view name, const Diagnostic&) override {
      names += "failed " + std::string(name) + ";";
    }
    void stopped(const Diagnostic&) override { names += "stopped;"; }
    std::string names;
  };
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  RecordingLog plainLog;
  // This run without an observer supplies the reference table and log. ASSERT ends the test here
  // if it fails, since comparing with a failed run would prove nothing.
  ASSERT_EQ(runFolder(folder.dir(), plainLog), RunOutcome::AllAnalysed);
  const std::string plainTable = folder.read("measures.csv");
  RecordingLog log;
  Counter counter;
  EXPECT_EQ(runFolder(folder.dir(), log, &counter), RunOutcome::AllAnalysed);
  EXPECT_EQ(counter.names, "a.TextGrid;");
  EXPECT_EQ(folder.read("measures.csv"), plainTable);
  EXPECT_EQ(log.text(), plainLog.text());
}

// analyseDataFile() takes the path to read and, separately, the name used in results and
// diagnostics. Without the third argument the result holds just the row; with true it holds the
// analysis as well.
TEST(BatchRun, ThePerFileStepReturnsTheRowOrTheFailureAndWritesNoLog) {
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  folder.write("b.TextGrid", withoutSent());
  const RowResult plain = analyseDataFile(folder.dir() + "a.TextGrid", "a.TextGrid");
  ASSERT_TRUE(plain);
  // The row comes without a line end; whoever writes the table adds it.
  EXPECT_EQ(plain->row + kTableLineEnd, workedRow("a"));
  EXPECT_FALSE(plain->analysis);
  const RowResult kept = analyseDataFile(folder.dir() + "a.TextGrid", "a.TextGrid", true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->row, plain->row);
  ASSERT_TRUE(kept->analysis);
  EXPECT_EQ(kept->analysis->name, "a.TextGrid");
  EXPECT_EQ(kept->analysis->tiers.SYLL.size(), 9u);
  const RowResult failed = analyseDataFile(folder.dir() + "b.TextGrid", "b.TextGrid", true);
  ASSERT_FALSE(failed);
  // A missing tier is reported without a file name, which is why the log line reads " SENT tier
  // not found" with no "x.TextGrid:" before it.
  EXPECT_EQ(failed.failure(), (Diagnostic{"", 0, "SENT tier not found"}));
  const RowResult missing = analyseDataFile(folder.dir() + "c.TextGrid", "c.TextGrid");
  ASSERT_FALSE(missing);
  // This file was not written. Its diagnostic carries the short name from the second argument, not
  // the full path.
  EXPECT_EQ(missing.failure().file, "c.TextGrid");
}

TEST(BatchRun, AFolderOrTableThatCannotBeUsedEndsWithoutAllDone) {
  TempFolder folder;
  RecordingLog none;
  EXPECT_EQ(runFolder("", none), RunOutcome::FolderUnusable);
  EXPECT_EQ(none.text(), " No data folder chosen: choose your data folder with Browse first.\n");

  // The trailing separator must show up in the message, as it was given.
  const std::string missing = folder.dir() + "missing/";
  RecordingLog missingLog;
  EXPECT_EQ(runFolder(missing, missingLog), RunOutcome::FolderUnusable);
  EXPECT_EQ(missingLog.text(), " The data folder " + missing + " does not exist\n");

#ifndef _WIN32
  // Outside Windows a backslash is part of a name: "dir\\" is no folder, even when "dir" is,
  // and nothing may be written beside it.
  std::filesystem::create_directory(folder.path() / "dir");
  RecordingLog backslashLog;
  EXPECT_EQ(runFolder(folder.dir() + "dir\\", backslashLog), RunOutcome::FolderUnusable);
  EXPECT_EQ(backslashLog.text(), " The data folder " + folder.dir() + "dir\\ does not exist\n");
  // entryPath() adds no "/" after a backslash, so a run that accepted this folder would have
  // created a file named "dir\measures.csv" in the parent.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "dir\\measures.csv"));
#endif

  // A regular file given with a trailing "/" must be reported as "not a folder", not as missing.
  folder.write("file", "x");
  RecordingLog fileLog;
  EXPECT_EQ(runFolder(folder.dir() + "file/", fileLog), RunOutcome::FolderUnusable);
  EXPECT_EQ(fileLog.text(), " The data folder " + folder.dir() + "file/ is not a folder\n");

  TempFolder blocked;
  // A directory in the table's place can't be replaced by a file, so the run must end before it
  // announces a.TextGrid.
  std::filesystem::create_directory(blocked.path() / "measures.csv");
  blocked.write("a.TextGrid", workedExample());
  RecordingLog blockedLog;
  EXPECT_EQ(runFolder(blocked.dir(), blockedLog), RunOutcome::FolderUnusable);
  EXPECT_EQ(blockedLog.text(), " Not replacing " + blocked.dir() + "measures.csv: it is a folder\n");
}

#ifndef _WIN32
/// Files of this process may grow to no more than limit bytes while it lives; a write past it
/// fails with EFBIG ("File too large"), as a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // The default action of SIGXFSZ ends the process. It has to be ignored before the limit is
    // lowered, so that a write past the limit returns an error that the run can report.
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    // Lowers just the soft limit. The hard limit stays as it was, so the destructor can raise the
    // soft one again without special rights.
    limited.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // A copy would restore the saved limit and handler a second time, possibly while the original
  // still needs them changed.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Undoes the constructor in reverse: the limit goes back first, and only then may the signal act
  // again.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit before_{};
  void (*signal_)(int) = nullptr;
};

TEST(BatchRun, AFullDiskStopsTheRunWithoutAllDone) {
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  RecordingLog log;
  {
    // 100 bytes is less than the heading alone, so the table fails before it has a row. The data
    // file has to be written earlier, because the limit holds for every file of the process; the
    // block ends it before the log is compared.
    const FileSizeLimit full(100);
    EXPECT_EQ(runFolder(folder.dir(), log), RunOutcome::FolderUnusable);
  }
  EXPECT_EQ(log.text(), " Cannot write the results table " + folder.dir() +
                            "measures.csv: File too large\n");
}
#endif

// With several workers the files are analysed while the table is being created; a table that
// cannot be created or written still stops the run before anything of any file shows.
TEST(BatchRun, ATableThatCannotBeUsedStopsTheRunBeforeAnyFileOnAnyNumberOfWorkers) {
  struct Observer final : RunObserver {
    // Counted so that it would show up in calls: the expected text has no "listed" line, so the
    // stop must come before the list of files is announced.
    void listed(const std::vector<std::string>& names) override {
      calls.append("listed ").append(std::to_string(names.size())).append("\n");
    }
    void analysed(const FileAnalysis& analysis, std::unique_ptr<Note>) override {
      calls.append("analysed ").append(analysis.name).append("\n");
    }
    void failed(std::string_view name, const Diagnostic&) override {
      calls.append("failed ").append(name).append("\n");
    }
    void stopped(const Diagnostic& why) override {
      calls.append("stopped:").append(diagnosticLine(why));
    }
    std::string calls;
  };
  struct Case {
    const char* why;
    // Puts an obstacle in the folder before the run. Null means that a FileSizeLimit around the
    // run is the obstacle.
    std::function<void(const std::filesystem::path&)> block;
    std::string diagnostic;  // after the folder's path
  };
  std::vector<Case> cases = {
      {"a folder in the table's place",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directory(dir / "measures.csv");
       },
       " Not replacing {}measures.csv: it is a folder\n"},
  };
#ifndef _WIN32
  cases.push_back({"a link in the table's place, to a full disk",
                   [](const std::filesystem::path& dir) {
                     // The run must refuse the link for being a link. It must not follow it and
                     // then report the error of a full device.
                     std::filesystem::create_symlink("/dev/full", dir / "measures.csv");
                   },
                   " Not replacing {}measures.csv: it is a symbolic link, which is neither "
                   "written through nor replaced; move it away, or choose another name\n"});
  cases.push_back({"a full disk under the table", nullptr,
                   " Cannot write the results table {}measures.csv: File too large\n"});
#endif
  for (const Case& c : cases) {
    for (const unsigned workers : {1U, 4U}) {
      SCOPED_TRACE(std::string(c.why) + ", " + std::to_string(workers) + " workers");
      TempFolder folder;
      // 40 files give four workers plenty to analyse ahead while the table fails, so a result that
      // leaked out early would be seen.
      for (int i = 0; i < 40; ++i) folder.write(std::to_string(i) + ".TextGrid", workedExample());
      RecordingLog log;
      Observer observer;
      if (c.block) {
        c.block(folder.path());
        EXPECT_EQ(runFolder(folder.dir(), log, &observer, workers), RunOutcome::FolderUnusable);
      } else {
#ifndef _WIN32
        const FileSizeLimit full(100);
        EXPECT_EQ(runFolder(folder.dir(), log, &observer, workers), RunOutcome::FolderUnusable);
#endif
      }
      std::string expected = c.diagnostic;
      // Puts this case's folder in place of the two characters "{}"; the path is known only once
      // the TempFolder exists.
      expected.replace(expected.find("{}"), 2, folder.dir());
      EXPECT_EQ(log.text(), expected);
      // The log's line ends with '\n' but diagnosticLine() does not, so the last character is cut.
      // The leading blank stays and follows the colon.
      EXPECT_EQ(observer.calls, "stopped:" + expected.substr(0, expected.size() - 1));
    }
  }
}

TEST(BatchRun, AStopEndsTheRunAfterTheFileInHandWithTheRowsSoFar) {
  // Asks the run to stop as the progress line of the file listed at `at` is shown.
  class StoppingLog final : public MessageLog {
   public:
    // Keeps a reference, so the StopRequest must outlive the log; the loop below declares it
    // first.
    StoppingLog(StopRequest& source, std::string at) : source_(source), at_(std::move(at)) {}
    void appendLine(std::string_view text) override {
      text_.append(text).append("\n");
      // The request is made inside the run's own call to the log, so it falls at the same point
      // each time, however the workers are scheduled. An empty at_ matches no progress line, as
      // those carry a name.
      if (text == "Working on " + at_) source_.request();
    }
    void appendPlain(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }

   private:
    StopRequest& source_;
    std::string at_;
    std::string text_;
  };
  struct Row {
    const char* why;
    unsigned workers;
    int stopAt;  // the listing index at whose progress line the stop comes; -1: before the run
  };
  const Row rows[] = {
      {"one thread", 1, 2},
      {"what four threads made ahead is dropped", 4, 2},
      {"a stop before the run still does the first file", 4, -1},
      {"a stop at the last file changes nothing", 4, 29},
  };
  TempFolder folder;
  for (int i = 0; i < 30; ++i) folder.write(std::to_string(i) + ".TextGrid", workedExample());
  // All rows share this folder, and each run replaces the table of the one before, so the listing
  // is taken once.
  const std::vector<std::string> names = listingOrder(folder);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    StopRequest source;
    if (row.stopAt < 0) source.request();
    StoppingLog log(source, row.stopAt < 0 ? "" : names[static_cast<std::size_t>(row.stopAt)]);
    // A stopped run still returns AllAnalysed; the missing "All done." is what tells it apart.
    EXPECT_EQ(runFolder(folder.dir(), log, nullptr, row.workers, &source), RunOutcome::AllAnalysed);
    // The file in hand is finished, so its index plus one files are done: stopAt 2 gives 3, stopAt
    // 29 gives all 30. For -1 the max makes it 0, which gives the one file that is done even when
    // the stop came first.
    const std::size_t done = static_cast<std::size_t>(std::max(row.stopAt, 0)) + 1;
    std::string expectedLog;
    std::string expectedTable = kHeadingLine;
    for (std::size_t i = 0; i < done; ++i) {
      expectedLog += "Working on " + names[i] + "\n";
      expectedTable += workedRow(names[i].substr(0, names[i].size() - 9));
    }
    if (done == names.size()) expectedLog += "All done.";
    EXPECT_EQ(log.text(), expectedLog);
    EXPECT_EQ(folder.read("measures.csv"), expectedTable);
  }
}

// A decimal comma would split a measure into two CSV cells, so the numbers must come out the same
// under any locale of the process.
TEST(BatchRun, NumbersDoNotFollowTheLocale) {
  const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
  const char* chosen = nullptr;
  for (const char* name : names) {
    // setlocale returns null and changes nothing when the locale is not installed, so the loop can
    // simply try the next name. The two German spellings name the same locale on different
    // systems.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  TempFolder folder;
  folder.write("s01.TextGrid", workedExample());
  RecordingLog log;
  const RunOutcome outcome = runFolder(folder.dir(), log);
  // The locale belongs to the whole process. It goes back to "C" before the checks, so that the
  // later tests don't inherit it.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(outcome, RunOutcome::AllAnalysed);
  EXPECT_EQ(folder.read("measures.csv"), kHeadingLine + workedRow("s01"));
}

struct CliResult {
  int status;
  std::string output;
};

/// Which of the program's streams runCli reads.
enum class Stream { Out, Err };

#ifdef _WIN32
// The text-mode pipe turns the program's CR LF line ends back into "\n".
CliResult runCli(const std::string& arguments, Stream stream = Stream::Out) {
  // The order matters for Err: 2>&1 first points standard error at the pipe, and only then does
  // standard output go to NUL. The other way round both would be thrown away.
  const char* redirect = stream == Stream::Out ? " 2>NUL" : " 2>&1 1>NUL";
  // cmd strips the first and last quote of such a command, so an outer pair goes around the whole
  // and the inner pair still protects a program path with blanks.
  const std::string command =
      "\"\"" + std::string(TALVEX_CLI) + "\" " + arguments + redirect + "\"";
  std::FILE* pipe = _popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  return {_pclose(pipe), output};
}
constexpr const char* kEmptyArgument = "\"\"";
#else
CliResult runCli(const std::string& arguments, Stream stream = Stream::Out) {
  // As on Windows, 2>&1 has to come before the redirection of standard output, or standard error
  // would end in /dev/null too.
  const char* redirect = stream == Stream::Out ? " 2>/dev/null" : " 2>&1 1>/dev/null";
  const testing::CommandResult result =
      testing::runCommand(std::string(TALVEX_CLI) + " " + arguments + redirect);
  return {result.status, result.output};
}
// The shell passes this on as an argument of length zero, whereas an empty arguments string passes
// none at all. The program reports the two differently.
constexpr const char* kEmptyArgument = "''";
#endif

// Status 0 means that all files were analysed, 1 that a file failed or none was found, and 2 that
// the folder was unusable or the command line wrong. Usage errors leave standard output empty,
// since their text goes to standard error.
TEST(Cli, WritesTheLogAndExitsWithTheRunsOutcome) {
  TempFolder good;
  good.write("s01.TextGrid", workedExample());
  TempFolder bad;
  bad.write("s01.TextGrid", withoutSent());
  TempFolder empty;
  struct Row {
    const char* why;
    std::string arguments;
    int status;
    std::string output;
  };
  const std::vector<Row> rows = {
      {"all analysed; a final line end is added", good.path().string(), 0,
       "Working on s01.TextGrid\nAll done.\n"},
      {"a trailing slash is kept", good.dir(), 0, "Working on s01.TextGrid\nAll done.\n"},
      {"a failed file", bad.path().string(), 1,
       "Working on s01.TextGrid\n SENT tier not found\nAll done.\n"},
      {"no data file", empty.path().string(), 1,
       "No data file found. They must end with .TextGrid\n"},
      {"a folder that does not exist is named as typed", empty.dir() + "nothing", 2,
       " The data folder " + empty.dir() + "nothing does not exist\n"},
      {"a file in place of the folder is named as typed", good.dir() + "s01.TextGrid", 2,
       " The data folder " + good.dir() + "s01.TextGrid is not a folder\n"},
      {"a typed separator stays in the name", empty.dir() + "nothing/", 2,
       " The data folder " + empty.dir() + "nothing/ does not exist\n"},
      {"no folder", "", 2, ""},
      {"an empty folder text", kEmptyArgument, 2, ""},
      {"two folders", good.dir() + " " + bad.dir(), 2, ""},
      {"an unknown option", "--frobnicate", 2, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const CliResult result = runCli(row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.output, row.output);
  }
  // Two of the rows ran over this folder, yet there is one data row: the second run replaced the
  // table of the first.
  EXPECT_EQ(good.read("measures.csv"), kHeadingLine + workedRow("s01"));
}

TEST(Cli, UsageErrorsSayWhatToGiveOnStandardError) {
  TempFolder good;
  good.write("s01.TextGrid", workedExample());
  const std::string usage =
      "usage: talvex-cli [--report FILE] [--events FILE] [--plain-names] [--jobs N] DIR\n"
      "       talvex-cli --check [--jobs N] DIR\n"
      "       talvex-cli --codebook FILE\n";
  // Shared by the two messages about a missing folder, which differ in what stands around it.
  const std::string name = "name the folder that holds the TextGrid files";
  struct Row {
    const char* why;
    std::string arguments;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"no folder", "", "talvex-cli: no folder given: " + name + "\n"},
      {"an empty folder text", kEmptyArgument,
       "talvex-cli: the folder name is empty: " + name + " (. for the current folder)\n"},
      {"two folders", good.dir() + " " + good.dir(), "talvex-cli: one folder only\n"},
      {"an unknown option", "--frobnicate", "talvex-cli: unknown option --frobnicate\n"},
      {"an unknown short option", "-x", "talvex-cli: unknown option -x\n"},
      {"--report without its file", "--report", "talvex-cli: --report needs a file name\n"},
      {"--events without its file", "--events", "talvex-cli: --events needs a file name\n"},
      {"two events tables", "--events a.csv --events=b.csv " + good.dir(),
       "talvex-cli: one events file only\n"},
      {"an empty codebook name", "--codebook=", "talvex-cli: the codebook file name is empty\n"},
      {"the codebook with a run", "--codebook cb.json " + good.dir(),
       "talvex-cli: --codebook writes the codebook alone: no folder and no other option\n"},
      {"the check with plain names", "--check --plain-names " + good.dir(),
       "talvex-cli: --check writes nothing: no --events or --plain-names with it\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const CliResult result = runCli(row.arguments, Stream::Err);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, row.error + usage);
    // Runs the same command again and reads the other stream: a usage error must put nothing on
    // standard output, where a caller may be collecting the log.
    EXPECT_EQ(runCli(row.arguments).output, "");
  }
}

TEST(Cli, HelpAndVersionInShortAndLongForm) {
  const std::string usage =
      "usage: talvex-cli [--report FILE] [--events FILE] [--plain-names] [--jobs N] DIR\n"
      "       talvex-cli --check [--jobs N] DIR\n"
      "       talvex-cli --codebook FILE\n";
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const CliResult help = runCli(option);
    EXPECT_EQ(help.status, 0);
    // The help begins with the line that a usage error shows.
    EXPECT_TRUE(help.output.starts_with(usage)) << help.output;
    // Checks the start of the help and one of its headings, so the wording between them can change
    // without touching this test.
    EXPECT_NE(help.output.find("Exit status:"), std::string::npos);
    EXPECT_EQ(runCli(option, Stream::Err).output, "");
  }
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    const CliResult version = runCli(option);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output,
              "talvex-cli (Talvex Calculator) 1.1.4\n"
              "Copyright (c) 2026 The Talvex Calculator developers\n"
              "MIT License: you may use, copy, change and pass on this program; it comes with\n"
              "NO WARRANTY. The full text is the file LICENSE that comes with it\n"
              "(/usr/share/doc/talvex/copyright in the Debian package).\n");
  }
  // After "--" an option's name is a folder's.
  const CliResult folder = runCli("-- -h");
  // A rejected option would also give status 2. The message on standard output is what proves that
  // "-h" was taken as a folder, relative to the directory the tests run in, which must hold no
  // such entry.
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.output, " The data folder -h does not exist\n");
}

}  // namespace
}  // namespace fluency
