// SPDX-License-Identifier: MIT
// talvex-cli with --report: the table, the log and the exit status are those of the run
// without it, whatever the run meets.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;

// A status of -1 stands both for no run yet and, in runCli, for a command that did not exit
// normally, so such a run can match none of the statuses 0, 1 and 2 that the tests expect.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Commands are passed to a shell as one string, so each path must go through here first; one row
// below even has a file name with both kinds of quotes in it.
std::string quoted(const std::string& text) { return testing::shellQuoted(text); }

// Joins the arguments to the command as they stand, so the caller quotes each path in them. Both
// output streams go to files in scratch, which the tests keep apart from the data folder, so that
// the captured files do not turn up among the data. A second call with the same scratch overwrites
// these files, which is why their contents are returned as strings.
CliRun runCli(const std::string& arguments, const TempFolder& scratch) {
  const std::filesystem::path out = scratch.path() / "stdout";
  const std::filesystem::path err = scratch.path() / "stderr";
  const std::string command = quoted(TALVEX_CLI) + " " + arguments + " >" + quoted(out.string()) +
                              " 2>" + quoted(err.string());
  // Blocks until the command has ended, so both files are complete when they are read below. The
  // result is a wait status, not an exit status: WEXITSTATUS has a meaning only where WIFEXITED
  // holds.
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempFolder::readFile(out),
          TempFolder::readFile(err)};
}

// Removes the last tier, so this gives a file without SENT only as long as workedExampleTiers()
// puts SENT last. A tier added after it would stay unnoticed here and show up as failures in the
// rows that expect "SENT tier not found".
std::string withoutSent() {
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  tiers.pop_back();
  return testing::textGrid(tiers);
}

// Runs each folder twice, first plain and then with --report, and takes the plain run as the
// reference for output and table, so no expected text is spelled out here. Only the exit status is
// also held against a fixed value.
TEST(ReportCli, TableLogAndStatusAreTheSameWithTheReport) {
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  struct Row {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;
    bool folderExists;
    int status;
  };
  // The statuses follow one pattern: 0 when each data file was analysed, 1 when a file failed or
  // there was none to analyse, 2 when the folder itself is missing.
  const std::vector<Row> rows = {
      {"all analysed",
       {{"s01.TextGrid", worked}, {"s02.TextGrid", worked}, {"notes.txt", "x"}},
       true,
       0},
      {"a failed file", {{"s01.TextGrid", withoutSent()}}, true, 1},
      {"a name with quotes and bytes that are no UTF-8",
       {{"it's \"\xE9\".TextGrid", worked}},
       true,
       0},
      {"no data file", {}, true, 1},
      {"no folder", {}, false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder data;
    TempFolder scratch;
    for (const auto& [name, bytes] : row.files) data.write(name, bytes);
    // dir() is a prefix to which a name is added directly, whereas path() needs a separator. Here
    // it gives the path of a folder that was not created.
    const std::string folder = row.folderExists ? data.dir() : data.dir() + "nothing";
    const CliRun plain = runCli(quoted(folder), scratch);
    // Must be read before the second run, which works on the same folder and writes the same
    // table; read later, it would be compared with itself.
    const std::string plainTable = row.folderExists ? data.read("measures.csv") : "";
    // The page lies in scratch so that the second run finds the data folder with no page added to
    // it.
    const std::string report = (scratch.path() / "report.html").string();
    const CliRun withReport = runCli("--report " + quoted(report) + " " + quoted(folder), scratch);
    EXPECT_EQ(plain.status, row.status);
    EXPECT_EQ(withReport.status, row.status);
    EXPECT_EQ(withReport.out, plain.out);
    EXPECT_EQ(withReport.err, "");
    if (row.folderExists) {
      EXPECT_EQ(data.read("measures.csv"), plainTable);
    }
    // A page is expected in every row, also where the run fails or the folder is missing. Looking
    // at both ends shows a page that was cut short as well as one that was never begun.
    const std::string page = TempFolder::readFile(report);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 100);
    EXPECT_TRUE(page.ends_with("</html>\n"));
  }
}

// The report's parent folder is missing, which must cost the run nothing but its status: the
// output and the table equal those of the plain run, while standard error names the problem and
// the status becomes 2 for data that analyses without a failure.
TEST(ReportCli, AReportThatCannotBeWrittenExitsWithStatusTwo) {
  TempFolder data;
  TempFolder scratch;
  data.write("s01.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  const CliRun plain = runCli(quoted(data.dir()), scratch);
  const std::string table = data.read("measures.csv");
  struct Row {
    const char* why;
    std::string arguments;
  };
  const std::vector<Row> rows = {
      {"a folder that does not exist",
       "--report " + quoted(scratch.dir() + "missing/report.html") + " " + quoted(data.dir())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const CliRun run = runCli(row.arguments, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_NE(run.err.find("cannot write the report"), std::string::npos) << run.err;
    EXPECT_EQ(data.read("measures.csv"), table);
  }
}

// A refusal differs from a place that cannot be written: it comes before the analysis, so there is
// no progress output and no table. Each row aims the report at something the run must leave alone
// and checks the reason given as well as the files afterwards.
TEST(ReportCli, RefusesToWriteOverWhatIsNotItsOwnPage) {
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  struct Row {
    const char* why;
    std::string target;  // relative to the data folder
    std::string reason;
  };
  // The reason can rest on the name alone: new.TextGrid does not exist yet, but a page of that
  // name would count as data. The spelling through sub/.. must be recognised as s01.TextGrid, and
  // it resolves only because the folder sub is created below.
  const std::vector<Row> rows = {
      {"a data file of the run", "s01.TextGrid", "it is a data file of the run"},
      {"the run's table", "measures.csv", "it is the run's table"},
      {"the data file through another spelling of the folder", "./sub/../s01.TextGrid",
       "it is a data file of the run"},
      {"a new data file name", "new.TextGrid", "it is a data file of the run"},
      {"a data file under another name (a link)", "link.html", "it is a symbolic link"},
      {"the user's own page", "notes.html", "was not written by Talvex Calculator"},
      {"a folder", "sub", "it is a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder data;
    TempFolder scratch;
    data.write("s01.TextGrid", worked);
    data.write("notes.html", "<!DOCTYPE html><p>my notes</p>\n");
    std::filesystem::create_directory(data.path() / "sub");
    // Points at the data file, so a report written through the link would change s01.TextGrid,
    // which the comparison of its bytes below would show.
    std::filesystem::create_symlink(data.path() / "s01.TextGrid", data.path() / "link.html");
    // A table of an earlier run stands beside the data.
    ASSERT_EQ(runCli(quoted(data.dir()), scratch).status, 0);
    const std::string table = data.read("measures.csv");
    // True in the six rows whose target is not the table. There the earlier table is deleted, so
    // that finding one after the refused run would prove that the run wrote it. In the remaining
    // row the table is the target, so it has to stay and is compared byte for byte.
    const bool tableBefore = row.target != "measures.csv";
    if (tableBefore) std::filesystem::remove(data.path() / "measures.csv");

    // The path is joined as text and not normalised, because the message is expected to repeat the
    // target in the spelling the user gave, "./sub/../s01.TextGrid" included.
    const std::string target = data.dir() + row.target;
    const CliRun run = runCli("--report " + quoted(target) + " " + quoted(data.path().string()),
                              scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("refusing to write the report over " + target + ": " ), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    // Nothing was written: not the target, not the table.
    EXPECT_EQ(data.read("s01.TextGrid"), worked);
    EXPECT_EQ(data.read("notes.html"), "<!DOCTYPE html><p>my notes</p>\n");
    EXPECT_FALSE(std::filesystem::exists(data.path() / "new.TextGrid"));
    if (tableBefore) {
      EXPECT_FALSE(std::filesystem::exists(data.path() / "measures.csv"));
    } else {
      EXPECT_EQ(data.read("measures.csv"), table);
    }
  }
}

// The counterpart to the refusals above: a page that the program wrote itself may be overwritten.
// The second data file is added between the runs so that the text "2 files analysed" can come only
// from the second run, as the first had one file.
TEST(ReportCli, ReplacesItsOwnEarlierPage) {
  TempFolder data;
  TempFolder scratch;
  data.write("s01.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  const std::string report = scratch.dir() + "report.html";
  ASSERT_EQ(runCli("--report " + quoted(report) + " " + quoted(data.dir()), scratch).status, 0);
  data.write("s02.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  const CliRun again = runCli("--report " + quoted(report) + " " + quoted(data.dir()), scratch);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(TempFolder::readFile(report).find("2 files analysed"), std::string::npos);
}

// Compares the whole output of --check line by line, and the folder's listing before and after.
// Expected lines hold two placeholders, filled in for each row: a leading {} for the folder and
// {first} for the file at which a run would stop.
TEST(CheckCli, FindingsExitStatusAndNothingWritten) {
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  std::vector<testing::Tier> slipTiers = testing::workedExampleTiers();
  // Only the first label is a slip: "S " carries a trailing space, while the lower-case "s" from
  // 3.25 to 5.0 brings no finding in the expected lines.
  testing::replaceTier(slipTiers, testing::intervalTier("SENT", {{"0", "3.25", "S "},
                                                                 {"3.25", "5.0", "s"}}));
  const std::string withSlip = testing::textGrid(slipTiers);
  struct Row {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::vector<std::string> lines;  // the whole output, {} before each name: the folder
  };
  // Warnings and skipped names leave the status at 0; an error, or no data file at all, makes it
  // 1. The literals are split after \x93 because a hex escape would otherwise take in the digits
  // that follow. The binary sample gives its length, 12 + 1 + 8 + 1 + 1 = 23 bytes, since it holds
  // a zero byte at which a plain literal would end.
  const std::vector<Row> rows = {
      {"every file would be analysed",
       {{"a.TextGrid", worked}, {"notes.txt", "x"}},
       0,
       {"Checked 1 data file: 0 would stop a run; 0 likely slips in 0 files; 0 names skipped."}},
      {"a slip alone is a warning",
       {{"a.TextGrid", withSlip}},
       0,
       {"{}a.TextGrid:130: warning: SENT interval 0.0\xE2\x80\x93" "3.25 s \"S \": white space "
        "around the label; the table counts no sentence, where \"S\" would count a sentence. "
        "[white space]",
        "Checked 1 data file: 0 would stop a run; 1 likely slip in 1 file; 0 names skipped."}},
      {"a file that would stop a run",
       {{"b.TextGrid", withoutSent()}},
       1,
       {"{}b.TextGrid: error: SENT tier not found",
        "Checked 1 data file: 1 would stop a run (a run stops first at b.TextGrid); 0 likely "
        "slips in 0 files; 0 names skipped."}},
      {"errors first, then warnings, each by file and line, the empty file with its note",
       {{"a.TextGrid", withSlip}, {"z.TextGrid", withoutSent()}, {"e.TextGrid", ""}},
       1,
       {"{}e.TextGrid: error: SYLL tier not found",
        "{}e.TextGrid: note: the file is empty (0 bytes); annotate the response again, or take "
        "the file from a copy",
        "{}z.TextGrid: error: SENT tier not found",
        "{}a.TextGrid:130: warning: SENT interval 0.0\xE2\x80\x93" "3.25 s \"S \": white space "
        "around the label; the table counts no sentence, where \"S\" would count a sentence. "
        "[white space]",
        "Checked 3 data files: 2 would stop a run (a run stops first at {first}); 1 likely slip "
        "in 1 file; 0 names skipped."}},
      {"no data file",
       {{"a.textgrid", worked}},
       1,
       {"{}a.textgrid: note: skipped by a run: a run reads only names that end in .TextGrid, "
        "written so; rename the file",
        "No data file found. They must end with .TextGrid",
        "Checked 0 data files: 0 would stop a run; 0 likely slips in 0 files; 1 name skipped."}},
      {"names a run skips",
       {{"a.TextGrid", worked},
        {"b.TEXTGRID", worked},
        {"c.TextGrid.txt", worked},
        {"sub/d.TextGrid", worked},
        {"sub/e.TextGrid", worked},
        {"other/notes.txt", "x"},
        {"._a.TextGrid", "x"}},
       0,
       {"{}b.TEXTGRID: note: skipped by a run: a run reads only names that end in .TextGrid, "
        "written so; rename the file",
        "{}c.TextGrid.txt: note: skipped by a run: the name goes on after .TextGrid; rename the "
        "file so that it ends in .TextGrid",
        "{}sub: note: skipped by a run: a subfolder holding 2 TextGrid files; a run reads only "
        "the folder itself, so run it over the subfolder too, or move the files up",
        "Checked 1 data file: 0 would stop a run; 0 likely slips in 0 files; 3 names skipped."}},
      {"Praat's short text and binary forms",
       {{"short.TextGrid",
         TempFolder::readFile(std::string(TALVEX_TEST_DATA) + "/praat/short_form.TextGrid")},
        {"binary.TextGrid", std::string("ooBinaryFile\x08TextGrid\0\x01", 23)}},
       1,
       {"{}binary.TextGrid: error: SYLL tier not found",
        "{}binary.TextGrid: note: saved in Praat's binary form; open it in Praat and save it with "
        "\"Save as text file...\", the long text form a run reads",
        "{}short.TextGrid: error: SYLL tier not found",
        "{}short.TextGrid: note: saved in Praat's short text form; open it in Praat and save it "
        "with \"Save as text file...\", the long text form a run reads",
        "Checked 2 data files: 2 would stop a run (a run stops first at {first}); 0 likely "
        "slips in 0 files; 0 names skipped."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder data;
    TempFolder scratch;
    for (const auto& [name, bytes] : row.files) {
      // Some names carry a folder, such as sub/d.TextGrid, which has to exist before the file is
      // written. For a plain name the parent is the data folder itself, and the call changes
      // nothing.
      std::filesystem::create_directories((data.path() / name).parent_path());
      data.write(name, bytes);
    }
    // Walks subfolders too and sorts, since directory iteration has no fixed order. It holds paths
    // and not contents, so it shows files that were added or removed.
    const auto listing = [&] {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path())) {
        names.push_back(entry.path().string());
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    const std::vector<std::string> before = listing();
    const std::string folder = data.path().string();
    // Asks for two jobs although the lines are compared in an exact order, so the order of the
    // findings must not depend on how the work is shared out.
    const CliRun run = runCli("--check --jobs 2 " + quoted(folder), scratch);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, "");
    // The findings come sorted, whatever the listing's order; the summary names the first file
    // in that order with an error.
    std::string first;
    // Which file a run meets first depends on the file system, so the name is worked out here from
    // the same kind of listing. With errors in e.TextGrid and z.TextGrid, whichever the iterator
    // gives first replaces {first}, although the findings themselves list e before z.
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
      const std::string name = entry.path().filename().string();
      const bool fails = std::any_of(row.lines.begin(), row.lines.end(), [&](const std::string& l) {
        return l.starts_with("{}" + name + ": error:");
      });
      if (first.empty() && fails) first = name;
    }
    std::vector<std::string> expected;
    // Takes a copy of each line, as the row is const and the placeholders are replaced in place.
    // The 7 below is the length of "{first}".
    for (std::string line : row.lines) {
      if (line.starts_with("{}")) line = folder + "/" + line.substr(2);
      if (const std::size_t at = line.find("{first}"); at != std::string::npos) {
        line.replace(at, 7, first);
      }
      expected.push_back(line);
    }
    std::vector<std::string> got;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) got.push_back(line);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(listing(), before);
  }
}

// Two failures with status 2: a missing folder, whose message is compared in full, and --check
// together with --report. The second run gets a folder that exists, so its usage message must come
// from the pair of options.
TEST(CheckCli, FolderAndUsageErrors) {
  TempFolder scratch;
  const CliRun missing = runCli("--check " + quoted(scratch.dir() + "missing"), scratch);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "talvex-cli: The data folder " + scratch.dir() + "missing does not exist\n");
  const CliRun both = runCli("--check --report r.html " + quoted(scratch.dir()), scratch);
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("usage: talvex-cli"), std::string::npos);
}

// A skipped name is reported on standard error and leaves both the status and the normal output
// alone. The folder is passed without a trailing separator, so the slash before b.textgrid in the
// expected message is put there by the program.
TEST(ReportCli, ARunNamesTheNamesItSkipsOnStandardError) {
  TempFolder data;
  TempFolder scratch;
  data.write("a.TextGrid", testing::textGrid(testing::workedExampleTiers()));
  data.write("b.textgrid", "x");
  const CliRun run = runCli(quoted(data.path().string()), scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Working on a.TextGrid\nAll done.\n");
  EXPECT_EQ(run.err, "talvex-cli: skipped " + data.path().string() +
                         "/b.textgrid: a run reads only names that end in .TextGrid, written so; "
                         "rename the file\n");
}

TEST(ReportCli, UsageErrors) {
  TempFolder scratch;
  // The option with nothing after it, the option with nothing behind its equals sign, and the
  // option given twice. Each must be turned down before any output.
  const std::vector<std::string> rows = {"--report", "--report= " + quoted(scratch.dir()),
                                         "--report a --report b " + quoted(scratch.dir())};
  for (const std::string& arguments : rows) {
    SCOPED_TRACE(arguments);
    const CliRun run = runCli(arguments, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: talvex-cli"), std::string::npos);
  }
}

}  // namespace
}  // namespace fluency
