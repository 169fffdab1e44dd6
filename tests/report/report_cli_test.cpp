// SPDX-License-Identifier: MIT
// talvex-cli with --report: the table, the log and the exit status are those of the run
// without it, whatever the run meets.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) { return testing::shellQuoted(text); }

CliRun runCli(const std::string& arguments, const TempFolder& scratch) {
  const std::filesystem::path out = scratch.path() / "stdout";
  const std::filesystem::path err = scratch.path() / "stderr";
  const std::string command = quoted(TALVEX_CLI) + " " + arguments + " >" + quoted(out.string()) +
                              " 2>" + quoted(err.string());
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempFolder::readFile(out),
          TempFolder::readFile(err)};
}

std::string withoutSent() {
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  tiers.pop_back();
  return testing::textGrid(tiers);
}

TEST(ReportCli, TableLogAndStatusAreTheSameWithTheReport) {
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  struct Row {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;
    bool folderExists;
    int status;
  };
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
    const std::string folder = row.folderExists ? data.dir() : data.dir() + "nothing";
    const CliRun plain = runCli(quoted(folder), scratch);
    const std::string plainTable = row.folderExists ? data.read("measures.csv") : "";
    const std::string report = (scratch.path() / "report.html").string();
    const CliRun withReport = runCli("--report " + quoted(report) + " " + quoted(folder), scratch);
    EXPECT_EQ(plain.status, row.status);
    EXPECT_EQ(withReport.status, row.status);
    EXPECT_EQ(withReport.out, plain.out);
    EXPECT_EQ(withReport.err, "");
    if (row.folderExists) {
      EXPECT_EQ(data.read("measures.csv"), plainTable);
    }
    const std::string page = TempFolder::readFile(report);
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 100);
    EXPECT_TRUE(page.ends_with("</html>\n"));
  }
}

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

TEST(ReportCli, RefusesToWriteOverWhatIsNotItsOwnPage) {
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  struct Row {
    const char* why;
    std::string target;  // relative to the data folder
    std::string reason;
  };
  const std::vector<Row> rows = {
      {"a data file of the run", "s01.TextGrid", "it is a data file of the run"},
      {"the run's table", "measures.csv", "it is the run's table"},
      {"the data file through another spelling of the folder", "./sub/../s01.TextGrid",
       "it is a data file of the run"},
      {"a new data file name", "new.TextGrid", "it is a data file of the run"},
      {"a data file under another name (a link)", "link.html", "was not written by talvex-cli"},
      {"the user's own page", "notes.html", "was not written by talvex-cli"},
      {"a folder", "sub", "it is a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder data;
    TempFolder scratch;
    data.write("s01.TextGrid", worked);
    data.write("notes.html", "<!DOCTYPE html><p>my notes</p>\n");
    std::filesystem::create_directory(data.path() / "sub");
    std::filesystem::create_symlink(data.path() / "s01.TextGrid", data.path() / "link.html");
    // A table of an earlier run stands beside the data.
    ASSERT_EQ(runCli(quoted(data.dir()), scratch).status, 0);
    const std::string table = data.read("measures.csv");
    const bool tableBefore = row.target != "measures.csv";
    if (tableBefore) std::filesystem::remove(data.path() / "measures.csv");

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

TEST(ReportCli, UsageErrors) {
  TempFolder scratch;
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
