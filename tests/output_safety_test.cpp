// SPDX-License-Identifier: MIT
// Nothing of the user's is lost, whatever the outputs' paths: talvex-cli with every output
// aimed at a file it must not replace leaves that file byte for byte, writes nothing else,
// and leaves no file behind after a failed write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/output_guard.h"
#include "common/file_access.h"
#include "test_support.h"

namespace fluency {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) { return testing::shellQuoted(text); }

/// talvex-cli run in folder `root` (as its current folder) with the arguments; a run that
/// hangs is ended after 20 s and gives status -1.
CliRun runCli(const fs::path& root, const std::string& arguments, const std::string& prefix = "") {
  const fs::path out = root / ".stdout";
  const fs::path err = root / ".stderr";
  const std::string command = "cd " + quoted(root.string()) + " && " + prefix + "timeout 20 " +
                              quoted(TALVEX_CLI) + " " + arguments + " >" +
                              quoted(out.string()) + " 2>" + quoted(err.string());
  const int status = std::system(command.c_str());
  CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempFolder::readFile(out),
             TempFolder::readFile(err)};
  fs::remove(out);
  fs::remove(err);
  if (run.status == 124) run.status = -1;
  return run;
}

const std::string kWorked = testing::textGrid(testing::workedExampleTiers());

/// What a folder holds, each file with its bytes and each link with its target, for a check
/// that nothing else was written; the entries named in left out are left out.
std::string contentsOf(const fs::path& folder, const std::vector<std::string>& leftOut = {}) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) continue;
    if (entry.is_symlink()) {
      entries.push_back(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_regular_file()) {
      entries.push_back(name + ": " + TempFolder::readFile(entry.path()));
    } else {
      entries.push_back(name + " (other)");
    }
  }
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& entry : entries) text += entry + "\n";
  return text;
}

// Each case builds folders A and B of data beside other files in root, runs one command in
// root, and expects its status and a part of its message; the user's files are left as they
// were (and the folder holds nothing new) unless the case says which file the run writes.
TEST(OutputSafety, FilesThatMustNotBeReplacedAreLeftByteForByte) {
  struct Row {
    const char* why;
    std::function<void(const fs::path& root)> setUp;
    std::string arguments;
    int status;
    std::string message;  // a part of standard output and standard error together
    std::vector<std::string> written;  // the files the command writes (relative to root)
  };
  const std::string foreignTable = "Subject,score\ns01,3\n";
  const std::vector<Row> rows = {
      {"a dangling link to the table as the report",
       [](const fs::path& root) { fs::create_symlink("A/measures.csv", root / "r.html"); },
       "--report r.html A", 2, "refusing to write the report over r.html: it is a symbolic link",
       {}},
      {"a dangling link to a new data file as the report",
       [](const fs::path& root) { fs::create_symlink("A/new.TextGrid", root / "r.html"); },
       "--report r.html A", 2, "it is a symbolic link", {}},
      {"a link to A's table as the agreement table",
       [&](const fs::path& root) {
         std::ofstream(root / "A" / "measures.csv") << measuresHeading() << "\n";
         fs::create_symlink("A/measures.csv", root / "g.csv");
       },
       "--agreement g.csv A B", 2,
       "refusing to write the agreement table over g.csv: it is a symbolic link", {}},
      {"a dangling link to A's table as the agreement table",
       [](const fs::path& root) { fs::create_symlink("A/measures.csv", root / "g.csv"); },
       "--agreement g.csv A B", 2, "it is a symbolic link", {}},
      {"a named pipe as the table",
       [](const fs::path& root) { ::mkfifo((root / "A" / "measures.csv").c_str(), 0644); },
       "A", 2, " Not replacing A/measures.csv: it is a named pipe, not a file", {}},
      {"a link to /dev/null as the table",
       [](const fs::path& root) { fs::create_symlink("/dev/null", root / "A" / "measures.csv"); },
       "A", 2, " Not replacing A/measures.csv: it is a symbolic link", {}},
      {"a folder as the table",
       [](const fs::path& root) { fs::create_directory(root / "A" / "measures.csv"); }, "A", 2,
       " Not replacing A/measures.csv: it is a folder", {}},
      {"a foreign table",
       [&](const fs::path& root) { std::ofstream(root / "A" / "measures.csv") << foreignTable; },
       "A", 2, "this measures.csv was not written by Talvex Calculator", {}},
      {"the agreement table and the report in one place", nullptr,
       "--agreement g.csv --report g.csv A B", 2,
       "refusing to write the report over g.csv: it is also the agreement table g.csv", {}},
      {"the tier table and the report in one place", nullptr,
       "--agreement g.csv --report g-tiers.csv A B", 2,
       "it is also the agreement table g-tiers.csv", {}},
      {"the settings table and the report in one place", nullptr,
       "--agreement g.csv --report g-settings.csv A B", 2,
       "refusing to write the report over g-settings.csv: it is also the agreement table "
       "g-settings.csv",
       {}},
      {"the summary and the report in one place", nullptr,
       "--agreement g.csv --summary 1 --report g-summary.md A B", 2,
       "it is also the agreement table g-summary.md", {}},
      {"the report in one place with the agreement table, spelt another way",
       [](const fs::path& root) { fs::create_directory(root / "sub"); },
       "--agreement g.csv --report sub/../g.csv A B", 2, "it is also the agreement table g.csv",
       {}},
      {"--check over a foreign table",
       [&](const fs::path& root) { std::ofstream(root / "A" / "measures.csv") << foreignTable; },
       "--check A", 2,
       "A/measures.csv: error: Not replacing A/measures.csv: this measures.csv was not written", {}},
      {"--check over a folder as the table",
       [](const fs::path& root) { fs::create_directory(root / "A" / "measures.csv"); },
       "--check A", 2, "A/measures.csv: error: Not replacing A/measures.csv: it is a folder", {}},
      {"--check over a named pipe as the table",
       [](const fs::path& root) { ::mkfifo((root / "A" / "measures.csv").c_str(), 0644); },
       "--check A", 2, "A/measures.csv: error: Not replacing A/measures.csv: it is a named pipe",
       {}},
      {"a report that cannot be written whole leaves nothing behind", nullptr,
       "--report r.html A", 2, "cannot write the report r.html: File too large", {"A/measures.csv"}},
      {"a page left empty by an earlier failure is replaced",
       [](const fs::path& root) { std::ofstream(root / "r.html") << ""; }, "--report r.html A", 0,
       "", {"A/measures.csv", "r.html"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder root;
    fs::create_directory(root.path() / "A");
    fs::create_directory(root.path() / "B");
    for (const char* folder : {"A", "B"}) {
      std::ofstream(root.path() / folder / "s01.TextGrid") << kWorked;
      std::ofstream(root.path() / folder / "s02.TextGrid") << kWorked;
    }
    if (row.setUp) row.setUp(root.path());
    const std::string before = contentsOf(root.path(), row.written);
    // The file size limit lets the table through and stops the page.
    const std::string prefix = row.message.find("File too large") != std::string::npos
                                   ? "trap '' XFSZ; ulimit -f 8; "
                                   : "";
    const CliRun run = runCli(root.path(), row.arguments, prefix);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(row.message), std::string::npos) << run.out << run.err;
    EXPECT_EQ(contentsOf(root.path(), row.written), before);
    for (const std::string& name : row.written) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root.path() / name))) << name;
    }
  }
}

// As an unprivileged user: a table that may not be read is not replaced, by a run or a check.
TEST(OutputSafety, ATableThatCannotBeReadIsNotReplaced) {
  if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  TempFolder root;
  fs::permissions(root.path(), fs::perms::all);
  fs::create_directory(root.path() / "A");
  fs::permissions(root.path() / "A", fs::perms::all);
  std::ofstream(root.path() / "A" / "s01.TextGrid") << kWorked;
  const std::string table = measuresHeading() + "\nthe user's rows\n";
  std::ofstream(root.path() / "A" / "measures.csv") << table;
  fs::permissions(root.path() / "A" / "measures.csv",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  for (const char* arguments : {"A", "--check A"}) {
    SCOPED_TRACE(arguments);
    const CliRun run =
        runCli(root.path(), arguments, "setpriv --reuid=65534 --regid=65534 --clear-groups ");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("Not replacing A/measures.csv: it cannot be read (Permission denied)"),
              std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(TempFolder::readFile(root.path() / "A" / "measures.csv"), table);
  }
  // A folder that may not be written: the check says what the run would.
  fs::remove(root.path() / "A" / "measures.csv");
  fs::permissions(root.path() / "A", fs::perms::owner_all | fs::perms::others_read |
                                         fs::perms::others_exec);
  const CliRun check =
      runCli(root.path(), "--check A", "setpriv --reuid=65534 --regid=65534 --clear-groups ");
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(check.out.find("error: Cannot create the results table A/measures.csv: Permission "
                           "denied"),
            std::string::npos)
      << check.out;
}

// The writer's own promises: a file that appears at the place while the output is written
// is not replaced, a failed write leaves nothing, and a judged file is replaced.
TEST(OutputSafety, TheSafeWriterNeverReplacesWhatAppearedMeanwhile) {
  TempFolder folder;
  const std::string target = (folder.path() / "out.html").string();
  const auto judge = [](const std::string& path) {
    return mayReplaceFile(path, [](std::string_view start) { return start.starts_with("OURS"); },
                          "not ours");
  };
  const auto writeOurs = [](std::FILE* file) -> Result<void> {
    std::fputs("OURS new", file);
    return {};
  };

  // A file of the user's comes while the page is written.
  Result<void> written = writeFileSafely(target, judge, [&](std::FILE* file) -> Result<void> {
    folder.write("out.html", "the user's file, written one second in");
    return writeOurs(file);
  });
  ASSERT_FALSE(written);
  EXPECT_EQ(written.failure().text, "not ours");
  EXPECT_EQ(contentsOf(folder.path()), "out.html: the user's file, written one second in\n");

  // A failed write leaves nothing, and the place as it was.
  fs::remove(target);
  written = writeFileSafely(target, judge, [](std::FILE*) -> Result<void> {
    return failureText("No space left on device");
  });
  ASSERT_FALSE(written);
  EXPECT_EQ(contentsOf(folder.path()), "");

  // A link that comes meanwhile is not followed and stays.
  written = writeFileSafely(target, judge, [&](std::FILE* file) -> Result<void> {
    fs::create_symlink("elsewhere.csv", target);
    return writeOurs(file);
  });
  ASSERT_FALSE(written);
  EXPECT_EQ(contentsOf(folder.path()), "out.html -> elsewhere.csv\n");
  fs::remove(target);

  // A new file, then a file of ours replaced.
  ASSERT_TRUE(writeFileSafely(target, judge, writeOurs));
  folder.write("out.html", "OURS old");
  ASSERT_TRUE(writeFileSafely(target, judge, writeOurs));
  EXPECT_EQ(contentsOf(folder.path()), "out.html: OURS new\n");
}

// Names the table, the log and a check show escaped: valid UTF-8, no control character, and
// no two names alike.
TEST(OutputSafety, NamesShowEscapedAndNeverAlike) {
  struct Row {
    std::string name;
    std::string shown;
  };
  const std::vector<Row> rows = {
      {"s01", "s01"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},
      {"a\nb", "a\\x0Ab"},
      {"a b", "a b"},
      {"bell\x07", "bell\\x07"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"latin1 caf\xE9", "latin1 caf\\xE9"},
      {"cut \xE6\x97", "cut \\xE6\\x97"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"C1 \xC2\x9B", "C1 \\xC2\\x9B"},
      {"del \x7F", "del \\x7F"},
      {"back\\slash", "back\\slash"},
      {"literal \\x0A", "literal \\\\x0A"},
      {"two \\\\", "two \\\\\\"},
      {"before \\\n", "before \\\\\\x0A"},
      {"end \\", "end \\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(displayName(row.name), row.shown);
  }
  for (const Row& a : rows) {
    for (const Row& b : rows) {
      if (a.name != b.name) {
        EXPECT_NE(displayName(a.name), displayName(b.name));
      }
    }
  }

  // Through a run: the table's identifiers, the log and the check.
  TempFolder root;
  fs::create_directory(root.path() / "A");
  for (const char* name : {"a\nb.TextGrid", "a b.TextGrid", "x\xE9\x1B[2J.TextGrid"}) {
    std::ofstream(root.path() / "A" / name) << kWorked;
  }
  const CliRun run = runCli(root.path(), "A");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string table = TempFolder::readFile(root.path() / "A" / "measures.csv");
  EXPECT_NE(table.find("\"=\"\"a\\x0Ab\"\"\","), std::string::npos) << table;
  EXPECT_NE(table.find("\"=\"\"a b\"\"\","), std::string::npos) << table;
  EXPECT_NE(table.find("\"=\"\"x\\xE9\\x1B[2J\"\"\","), std::string::npos) << table;
  EXPECT_NE(run.out.find("Working on x\\xE9\\x1B[2J.TextGrid\n"), std::string::npos) << run.out;
  for (const std::string& text : {table, run.out}) {
    // Every byte is part of valid UTF-8 and no control character but the line ends is left:
    // without them and the escapes' backslashes, the text shows as it is.
    std::string plain = text;
    std::erase(plain, '\n');
    std::erase(plain, '\\');
    EXPECT_EQ(displayName(plain), plain);
  }
  const CliRun check = runCli(root.path(), "--check A");
  EXPECT_NE(check.out.find("Checked 3 data files"), std::string::npos) << check.out;
  for (const char c : check.out) EXPECT_NE(c, '\x1B');
}

// Standard output that cannot take the text: one line on standard error, exit status 2.
TEST(OutputSafety, AFailedWriteToStandardOutputEndsWithStatus2) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempFolder root;
  fs::create_directory(root.path() / "A");
  fs::create_directory(root.path() / "B");
  for (const char* folder : {"A", "B"}) std::ofstream(root.path() / folder / "s.TextGrid") << kWorked;
  for (const char* arguments :
       {"A", "--check A", "--agreement g.csv A B", "--help", "--version"}) {
    SCOPED_TRACE(arguments);
    const std::string command = "cd " + quoted(root.path().string()) + " && " +
                                quoted(TALVEX_CLI) + " " + arguments + " 2>&1 >/dev/full";
    const testing::CommandResult run = testing::runCommand(command);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "talvex-cli: write error: No space left on device\n");
  }
}

}  // namespace
}  // namespace fluency
