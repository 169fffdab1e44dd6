// SPDX-License-Identifier: MIT
#include "batch/events_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/codebook.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;

/// The worked example with an item of every other kind: a label with two PAUS words, one with
/// none, ASUN labels that count without being AS-units, two DYSF codes on one label, a SENT
/// label that does not count, a syllable outside speech and a label with a blank after it.
std::string everyKindOfItem() {
  using testing::intervalTier;
  using testing::pointTier;
  // The times are chosen to meet at the edges. Syllables 1.0 and 1.5 lie on the two ends of RPST
  // and 4.25 on the start of SC, and all three count as disfluent, so the ends belong to an
  // interval. The fp from 2.0 to 2.5 lies in ASUN 2, a clause unit, and gets "cin" and unit 2; the
  // dm from 3.5 to 4.0 lies in ASUN 3 and gets "in" and 3; the "silent dm" from 3.0 to 3.5 crosses
  // the border at 3.25 and is "out".
  return testing::textGrid({
      pointTier("SYLL", {"0.25", "0.75", "1.0", "1.5", "2.25", "2.75", "3.75", "4.25", "4.75"}),
      intervalTier("PAUS", {{"0", "0.5", "silent"},
                            {"0.5", "2.0", "sounding"},
                            {"2.0", "2.5", "fp"},
                            {"2.5", "3.0", "sounding"},
                            {"3.0", "3.5", "silent dm"},
                            {"3.5", "4.0", "dm"},
                            {"4.0", "4.9", "sounding"},
                            {"4.9", "5.0", "noise"}}),
      intervalTier("ASUN", {{"0", "0.5", ""},
                            {"0.5", "3.25", "e-2"},
                            {"3.25", "4.0", "e"},
                            {"4.0", "4.5", "e+-"},
                            {"4.5", "4.8", "-"},
                            {"4.8", "5.0", "a+1 "}}),
      intervalTier("DYSF", {{"0", "1.0", ""},
                            {"1.0", "1.5", "RPST"},
                            {"1.5", "4.25", ""},
                            {"4.25", "4.5", "SC"},
                            {"4.5", "5.0", "hesitation"}}),
      intervalTier("SENT", {{"0", "3.25", "S"}, {"3.25", "4.0", "s"}, {"4.0", "5.0", "S2"}}),
  });
}

TEST(EventsTable, WritesEveryKindOfItemAsTheAnalysisSawIt) {
  TempFolder data;
  data.write("all kinds.TextGrid", everyKindOfItem());
  const FileResult result =
      analyseDataFile((data.path() / "all kinds.TextGrid").string(), "all kinds.TextGrid", true);
  // The result is dereferenced below, so a failed analysis has to end the test here, with its
  // reason.
  ASSERT_TRUE(result) << testing::whyFailed(result);
  std::string rows;
  // Appends the item rows alone; the heading comes from eventsHeading, which the test of whole
  // tables puts in front itself.
  appendEventRows(rows, *result->analysis);
  // The rows end as the table's lines do on this system (CR LF on Windows); compared with LF.
  std::string lf;
  // One pass copies a row without its line end, adds a single LF and moves past the whole of
  // kTableLineEnd, whether that is one character or two. Empty rows skip the loop.
  for (std::size_t from = 0; from < rows.size();) {
    const std::size_t at = rows.find(kTableLineEnd, from);
    // For a last row without a line end, the end of the text stands in for npos, so the length
    // below stays right.
    const std::size_t end = at == std::string::npos ? rows.size() : at;
    lf.append(rows, from, end - from);
    // Without this stop, adding the line end's length to npos would wrap round to a small position
    // and the loop would copy rows again.
    if (at == std::string::npos) break;
    lf += '\n';
    from = at + kTableLineEnd.size();
  }
  rows = std::move(lf);
  // The columns: file, tier, index, line, start, end, duration, label, category, placement,
  // unit, codes, as_unit, clause_unit, error_free, with_errors, clauses, sentence, spoken,
  // disfluent, slip.
  // clang-format off
  EXPECT_EQ(rows,
      "all kinds,SYLL,1,15,0.25,0.25,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,false,false,syllable outside speech\n"
      "all kinds,SYLL,2,18,0.75,0.75,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,false,\n"
      "all kinds,SYLL,3,21,1.0,1.0,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,true,\n"
      "all kinds,SYLL,4,24,1.5,1.5,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,true,\n"
      "all kinds,SYLL,5,27,2.25,2.25,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,false,false,\n"
      "all kinds,SYLL,6,30,2.75,2.75,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,false,\n"
      "all kinds,SYLL,7,33,3.75,3.75,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,false,false,\n"
      "all kinds,SYLL,8,36,4.25,4.25,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,true,\n"
      "all kinds,SYLL,9,39,4.75,4.75,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,false,\n"
      "all kinds,PAUS,1,48,0.0,0.5,0.5,silent,silent,out,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,2,52,0.5,2.0,1.5,sounding,sounding,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,3,56,2.0,2.5,0.5,fp,fp,cin,2,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,4,60,2.5,3.0,0.5,sounding,sounding,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,5,64,3.0,3.5,0.5,silent dm,silent dm,out,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,6,68,3.5,4.0,0.5,dm,dm,in,3,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,7,72,4.0,4.9,0.9000000000000004,sounding,sounding,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,PAUS,8,76,4.9,5.0,0.09999999999999964,noise,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,PAUS label\n"
      "all kinds,ASUN,1,86,0.0,0.5,0.5,,N/A,N/A,N/A,N/A,false,false,false,false,N/A,N/A,N/A,N/A,\n"
      "all kinds,ASUN,2,90,0.5,3.25,2.75,e-2,N/A,N/A,N/A,N/A,true,true,true,false,2,N/A,N/A,N/A,\n"
      "all kinds,ASUN,3,94,3.25,4.0,0.75,e,N/A,N/A,N/A,N/A,true,false,false,false,N/A,N/A,N/A,N/A,\n"
      "all kinds,ASUN,4,98,4.0,4.5,0.5,e+-,N/A,N/A,N/A,N/A,true,true,true,true,N/A,N/A,N/A,N/A,ASUN label\n"
      "all kinds,ASUN,5,102,4.5,4.8,0.2999999999999998,-,N/A,N/A,N/A,N/A,false,false,true,false,N/A,N/A,N/A,N/A,not an AS-unit\n"
      "all kinds,ASUN,6,106,4.8,5.0,0.20000000000000018,a+1 ,N/A,N/A,N/A,N/A,false,true,false,true,N/A,N/A,N/A,N/A,not an AS-unit\n"
      "all kinds,DYSF,1,116,0.0,1.0,1.0,,N/A,N/A,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,DYSF,2,120,1.0,1.5,0.5,RPST,N/A,N/A,N/A,RP ST,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,DYSF,3,124,1.5,4.25,2.75,,N/A,N/A,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,DYSF,4,128,4.25,4.5,0.25,SC,N/A,N/A,N/A,SC,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,\n"
      "all kinds,DYSF,5,132,4.5,5.0,0.5,hesitation,N/A,N/A,N/A,,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,DYSF label\n"
      "all kinds,SENT,1,142,0.0,3.25,3.25,S,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,N/A,N/A,\n"
      "all kinds,SENT,2,146,3.25,4.0,0.75,s,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,true,N/A,N/A,\n"
      "all kinds,SENT,3,150,4.0,5.0,1.0,S2,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,false,N/A,N/A,SENT label\n");
  // clang-format on
}

#ifndef _WIN32
// The result of one talvex-cli process. A status of -1 means that no exit status was obtained,
// which keeps it apart from the 0 and 2 the tests expect.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) { return testing::shellQuoted(text); }

// The arguments go into the shell command as they are, so a caller quotes the paths in them. Both
// outputs are captured in fixed files in scratch, which the next call with the same folder
// overwrites; they are read back before returning.
CliRun runCli(const std::string& arguments, const TempFolder& scratch) {
  const std::filesystem::path out = scratch.path() / "stdout";
  const std::filesystem::path err = scratch.path() / "stderr";
  const std::string command = quoted(TALVEX_CLI) + " " + arguments + " >" + quoted(out.string()) +
                              " 2>" + quoted(err.string());
  const int status = std::system(command.c_str());
  // std::system gives a wait status and not the exit code, so it is decoded first; a shell that a
  // signal ended gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempFolder::readFile(out),
          TempFolder::readFile(err)};
}

/// A recording of about count items: a syllable and two pauses a second, one AS-unit, one
/// sentence.
std::string longRecording(std::size_t count) {
  using testing::intervalTier;
  using testing::pointTier;
  std::vector<std::string> syllables;
  std::vector<testing::Item> pauses;
  // Three items make one second, and the division drops a remainder: 30'000 items give 10'000
  // seconds, and 400 give 133 seconds with 399 items.
  const std::size_t stretches = count / 3;
  // Seconds and a fraction, built in place (GCC 12 misreads a sum of strings as an overlap).
  const auto time = [](std::size_t seconds, std::string_view fraction) {
    std::string text = std::to_string(seconds);
    text += fraction;
    return text;
  };
  // Second i holds a pause entry from i to i.5, sounding when i is even and silent when odd, then
  // a sounding one from i.5 to i+1. The entries meet without gaps, and the syllable at i.7 always
  // falls in the sounding half. For i = 3: silent 3 to 3.5, sounding 3.5 to 4, syllable 3.7.
  for (std::size_t i = 0; i < stretches; ++i) {
    syllables.push_back(time(i, ".7"));
    pauses.push_back({time(i, ""), time(i, ".5"), i % 2 == 0 ? "sounding" : "silent"});
    pauses.push_back({time(i, ".5"), time(i + 1, ""), "sounding"});
  }
  // The length in whole seconds, also the end of the last pause entry; the single ASUN, DYSF and
  // SENT intervals run from 0 to it.
  const std::string end = std::to_string(stretches);
  std::string grid = testing::textGrid({pointTier("SYLL", syllables), intervalTier("PAUS", pauses),
                                        intervalTier("ASUN", {{"0", end, "e-2"}}),
                                        intervalTier("DYSF", {{"0", end, "RP"}}),
                                        intervalTier("SENT", {{"0", end, "S"}})});
  // The file's and the tiers' time range is the recording's (the items' lines are indented
  // further).
  for (const std::string_view range : {"\nxmax = 5 \n", "\n        xmax = 5 \n"}) {
    // The grid comes with ranges that end at 5, and the two patterns find them by their exact
    // indentation. With 10'000 seconds, "xmax = 5" becomes "xmax = 10000". The line breaks at both
    // ends of a pattern keep it from matching part of a longer line.
    std::string longer(range);
    longer.replace(longer.find('5'), 1, end);
    // The search goes on behind the replaced text. At a length of 5 seconds the replacement equals
    // the pattern, and a search from the same place would never end.
    for (std::size_t at = grid.find(range); at != std::string::npos;
         at = grid.find(range, at + longer.size())) {
      grid.replace(at, range.size(), longer);
    }
  }
  return grid;
}

/// Follows a run as the report does: it keeps every file's analysis until the file's turn.
class KeepingObserver final : public RunObserver {
 public:
  // Stores the name at once and marks it when the analysis arrives without syllables. An analysis
  // whose items were released before the follower saw it would so fail the comparison of names.
  // The note is not used.
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note>) override {
    names.push_back(analysis.name + (analysis.items.SYLL.empty() ? " (no items)" : ""));
  }
  // Failures and stops leave no entry, so a file that was not analysed shows up as a missing name.
  void failed(std::string_view, const Diagnostic&) override {}
  void stopped(const Diagnostic&) override {}
  // In the order of the calls, which the test compares with the order of the listing.
  std::vector<std::string> names;
};

// The expected table is built here one file after another, by analyseDataFile and appendEventRows,
// and then compared with what runFolderWithEvents writes in four settings: one or three threads,
// with and without a follower. The long recordings take longer than the short ones, so with three
// threads files can finish out of turn, and the table must still keep the listing's order.
TEST(EventsTable, IsTheRowsOfEachFileInTurnWhateverTheThreadsAndTheFollower) {
  // Files of a few rows, two long recordings whose rows are made in their turn, a piece at a
  // time, and enough rows in all for the table's writer to be handed them many times.
  TempFolder data;
  data.write("all kinds.TextGrid", everyKindOfItem());
  data.write("long a.TextGrid", longRecording(30'000));
  data.write("long b.TextGrid", longRecording(21'000));
  for (std::size_t i = 0; i < 24; ++i) {
    std::string name = "r";
    name += std::to_string(i);
    name += ".TextGrid";
    // The sizes grow from 300 items to 2600, so the files do not all take the same time.
    data.write(name, longRecording(300 + 100 * i));
  }
  const Result<std::vector<std::string>> names = listDataFiles(data.dir());
  ASSERT_TRUE(names) << testing::whyFailed(names);
  // In the listing's order, as the run takes the files.
  std::string expected = eventsHeading() + std::string(kTableLineEnd);
  for (const std::string& name : *names) {
    const FileResult result = analyseDataFile((data.path() / name).string(), name, true);
    ASSERT_TRUE(result) << testing::whyFailed(result);
    appendEventRows(expected, *result->analysis);
  }
  // Holds the data to its purpose: the table must exceed 2 MiB (2,097,152 bytes). Shorter
  // recordings would otherwise let the test pass without filling the writer many times.
  ASSERT_GT(expected.size(), std::size_t{2} << 20);

  TempFolder scratch;
  for (const unsigned workers : {1U, 3U}) {
    for (const bool follower : {false, true}) {
      SCOPED_TRACE(std::to_string(workers) + " threads" + (follower ? ", with a follower" : ""));
      testing::RecordingLog log;
      KeepingObserver keeping;
      // The path is the same in all four rounds, so from the second round on the run replaces the
      // table of the round before.
      const std::string events = scratch.dir() + "events.csv";
      const Result<RunOutcome> outcome = runFolderWithEvents(
          data.dir(), events, log, follower ? &keeping : nullptr, workers);
      ASSERT_TRUE(outcome) << testing::whyFailed(outcome);
      EXPECT_EQ(*outcome, RunOutcome::AllAnalysed);
      // Compared as a truth value because EXPECT_EQ would print both texts on a mismatch, each
      // over 2 MiB.
      EXPECT_TRUE(TempFolder::readFile(events) == expected);
      if (follower) {
        // Holds the order of the follower's calls and, through the "(no items)" mark, that the
        // items were still there when it was called.
        EXPECT_EQ(keeping.names, *names);
      }
    }
  }
}

// Each row starts from new folders, makes a first run that leaves a table and a report page, and
// then asks for the events table at a place that must be refused. The refusal has to name the
// target and the reason, and the files must read as they did before it.
TEST(EventsTableCli, RefusesWhatTheReportRefuses) {
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  struct Row {
    const char* why;
    std::string target;  // relative to the data folder
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"a data file of the run", "s01.TextGrid", "it is a data file of the run"},
      {"the run's table", "measures.csv", "it is the run's table"},
      {"a new data file name", "new.TextGrid", "it is a data file of the run"},
      {"the user's own table", "notes.csv", "was not written by Talvex Calculator"},
      {"a report page", "report.html", "was not written by Talvex Calculator"},
      {"a folder", "sub", "it is a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder data;
    TempFolder scratch;
    data.write("s01.TextGrid", worked);
    // The first two column names are those of an events table, yet the file counts as the user's
    // own: a similar heading is not enough for it to be replaced.
    data.write("notes.csv", "file,tier\nmine,SYLL\n");
    std::filesystem::create_directory(data.path() / "sub");
    // This run creates measures.csv and report.html, the targets of two rows. It must succeed,
    // since the texts read next are what the refused run is compared with.
    ASSERT_EQ(runCli("--report " + quoted(data.dir() + "report.html") + " " + quoted(data.dir()),
                     scratch).status, 0);
    const std::string table = data.read("measures.csv");
    const std::string page = data.read("report.html");
    const std::string target = data.dir() + row.target;
    const CliRun run = runCli("--events " + quoted(target) + " " + quoted(data.dir()), scratch);
    // Status 2 together with an empty standard output: the run stops before it reports anything
    // there.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("refusing to write the events table over " + target + ": "),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    // Nothing was written: not the target, not the table.
    EXPECT_EQ(data.read("s01.TextGrid"), worked);
    EXPECT_EQ(data.read("notes.csv"), "file,tier\nmine,SYLL\n");
    EXPECT_EQ(data.read("report.html"), page);
    EXPECT_EQ(data.read("measures.csv"), table);
    // In the row that names this file it does not exist beforehand, so the refusal rests on the
    // name alone and must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "new.TextGrid"));
  }
}

// The second run meets the table of the first at its path and must take it for its own. A data
// file is added in between, so the new table differs from the old one and a run that left the old
// one in place would be noticed.
TEST(EventsTableCli, ReplacesItsOwnTableAndNotTheReport) {
  TempFolder data;
  TempFolder scratch;
  data.write("s01.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  const std::string events = scratch.dir() + "events.csv";
  ASSERT_EQ(runCli("--events " + quoted(events) + " " + quoted(data.dir()), scratch).status, 0);
  EXPECT_TRUE(isEventsTable(TempFolder::readFile(events)));
  data.write("s02.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  const CliRun again = runCli("--events " + quoted(events) + " " + quoted(data.dir()), scratch);
  EXPECT_EQ(again.status, 0) << again.err;
  // The line break before the name ties it to the start of a row, where the file column stands.
  EXPECT_NE(TempFolder::readFile(events).find("\ns02,"), std::string::npos);

  // The report and the events table at one place: neither is written.
  const std::string both = scratch.dir() + "both.csv";
  // The path is new, so no earlier file can be the reason for the refusal; the two options naming
  // one place are.
  const CliRun same =
      runCli("--report " + quoted(both) + " --events " + quoted(both) + " " + quoted(data.dir()),
             scratch);
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.out, "");
  EXPECT_FALSE(std::filesystem::exists(both));
}

// One path given to --codebook yields four files: the path itself and three more named by putting
// a suffix before the extension, so "cb.json" goes with "cb-events.json".
TEST(CodebookCli, WritesFourSchemasOrNone) {
  TempFolder scratch;
  const std::string codebook = scratch.dir() + "codebook.json";
  const CliRun written = runCli("--codebook " + quoted(codebook), scratch);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  for (const char* name : {"codebook.json", "codebook-events.json", "codebook-agreement.json",
                           "codebook-agreement-tiers.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isCodebookSchema(scratch.read(name)));
  }
  // The schemas of the measures and the events are compared in full with what the library makes;
  // the two of the agreement are only checked above to be recognised as codebooks.
  EXPECT_EQ(scratch.read("codebook.json"), tableSchemaJson(measuresSchema()));
  EXPECT_EQ(scratch.read("codebook-events.json"), tableSchemaJson(eventsSchema()));
  // Its own earlier codebook is replaced.
  EXPECT_EQ(runCli("--codebook " + quoted(codebook), scratch).status, 0);

  // A file beside it that it did not write stops it before it writes any.
  TempFolder other;
  // The path asked for, cb.json, is free; only one of the derived names is taken. The places must
  // therefore be checked before the first file is written, or cb.json would be left there alone.
  other.write("cb-events.json", "{\"mine\": true}\n");
  const CliRun refused = runCli("--codebook " + quoted(other.dir() + "cb.json"), scratch);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("refusing to write the codebook over " + other.dir() +
                             "cb-events.json: the file exists and was not written by Talvex Calculator"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(other.path() / "cb.json"));
  EXPECT_EQ(other.read("cb-events.json"), "{\"mine\": true}\n");

  // The codebook is written alone.
  for (const char* arguments : {"--codebook cb.json .", "--codebook cb.json --plain-names",
                                "--check --events e.csv .", "--events"}) {
    SCOPED_TRACE(arguments);
    // The four lines are a codebook with a folder, a codebook with an option of a run, a check
    // with an events table, and --events without its value. A refusal to overwrite ends with
    // status 2 as well, so the usage text is what tells a wrong command line apart.
    const CliRun usage = runCli(arguments, scratch);
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: talvex-cli"), std::string::npos) << usage.err;
  }
}
#endif

}  // namespace
}  // namespace fluency
