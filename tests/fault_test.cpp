// SPDX-License-Identifier: MIT
// Faults around a run: files that change under it, folders and tables it may not use, and
// inputs of awkward size. Each ends with one diagnostic, the rows before it kept, no crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fluency {
namespace {

using testing::TempFolder;

std::string workedExample() { return testing::textGrid(testing::workedExampleTiers()); }

/// A log that removes a data file as soon as the run announces it: the file was there when
/// the folder was listed and is gone when it is read.
class DeletingLog final : public MessageLog {
 public:
  DeletingLog(std::filesystem::path victim) : victim_(std::move(victim)) {}
  void appendLine(std::string_view text) override {
    if (text == "Working on " + victim_.filename().string()) std::filesystem::remove(victim_);
    text_ += text;
    text_ += '\n';
  }
  void appendPlain(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::filesystem::path victim_;
  std::string text_;
};

TEST(Faults, AFileRemovedAfterTheListingFailsWithOneDiagnostic) {
  TempFolder folder;
  folder.write("a.TextGrid", workedExample());
  DeletingLog log(folder.path() / "a.TextGrid");
  EXPECT_EQ(runFolder(folder.dir(), log), RunOutcome::FileFailed);
  EXPECT_EQ(log.text(),
            "Working on a.TextGrid\n a.TextGrid: cannot be opened (No such file or directory)\n"
            "All done.");
  EXPECT_EQ(folder.read("measures.csv"), measuresHeading() + "\n");
}

TEST(Faults, InputsOfAwkwardSize) {
  struct Row {
    const char* why;
    std::string bytes;
    std::string diagnostic;
  };
  const std::string full = workedExample();
  std::string longLabel = full;
  longLabel.replace(longLabel.find("text = \"e-2\""), 12,
                    "text = \"e-2" + std::string(10'000'000, 'x') + "2\"");
  const std::vector<Row> rows = {
      {"a 10-megabyte single line", std::string(10'000'000, 'a'), " SYLL tier not found\n"},
      {"a million line ends", std::string(1'000'000, '\n'), " SYLL tier not found\n"},
      {"a 10-megabyte label", longLabel, ""},
      {"cut inside an item", full.substr(0, full.size() / 2), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    folder.write("x.TextGrid", row.bytes);
    testing::RecordingLog log;
    const RunOutcome outcome = runFolder(folder.dir(), log);
    // Exactly one diagnostic line, or a row.
    const std::string& text = log.text();
    EXPECT_TRUE(text.starts_with("Working on x.TextGrid\n"));
    EXPECT_TRUE(text.ends_with("All done."));
    if (!row.diagnostic.empty()) {
      EXPECT_EQ(text, "Working on x.TextGrid\n" + row.diagnostic + "All done.");
    }
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (outcome == RunOutcome::AllAnalysed) {
      EXPECT_EQ(lines, 1U);
    } else {
      EXPECT_EQ(lines, 2U);
      EXPECT_EQ(folder.read("measures.csv"), measuresHeading() + "\n");
    }
  }
}

#ifndef _WIN32
/// Runs talvex-cli over dir as the unprivileged user nobody, for the permission faults that
/// root never meets. The status, or -1 when it cannot be arranged here.
int runCliAsNobody(const std::string& dir, std::string& output) {
  if (geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) return -1;
  const testing::CommandResult result =
      testing::runCommand("/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                          std::string(TALVEX_CLI) + " " + testing::shellQuoted(dir) + " 2>&1");
  output = result.output;
  return result.status;
}

TEST(Faults, FoldersFilesAndTablesThatMayNotBeUsed) {
  namespace fs = std::filesystem;
  TempFolder root;
  fs::permissions(root.path(), fs::perms::all);  // nobody may enter; each case sets its own

  const auto makeCase = [&](const std::string& name) {
    const fs::path dir = root.path() / name;
    fs::create_directory(dir);
    return dir;
  };
  // Nobody may write here: the table cannot be created.
  const fs::path readOnly = makeCase("read-only");
  std::ofstream(readOnly / "a.TextGrid") << workedExample();
  fs::permissions(readOnly, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  // Nobody may list this one, though the table can be written into it.
  const fs::path unlistable = makeCase("unlistable");
  fs::permissions(unlistable,
                  fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  // The second data file may not be read.
  const fs::path unreadable = makeCase("unreadable");
  fs::permissions(unreadable, fs::perms::all);
  std::ofstream(unreadable / "b.TextGrid") << workedExample();
  fs::permissions(unreadable / "b.TextGrid", fs::perms::owner_read | fs::perms::owner_write);

  struct Row {
    const char* why;
    fs::path dir;
    int status;
    std::string output;
  };
  const std::vector<Row> rows = {
      {"a table that cannot be created", readOnly, 2,
       " Cannot create the results table " + readOnly.string() +
           "/measures.csv: Permission denied\n"},
      {"a folder that cannot be listed is named as typed", unlistable, 2,
       " Cannot list the data folder " + unlistable.string() + ": Permission denied\n"},
      {"a data file that cannot be read", unreadable, 1,
       "Working on b.TextGrid\n b.TextGrid: cannot be opened (Permission denied)\nAll done.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string output;
    const int status = runCliAsNobody(row.dir.string(), output);
    if (status == -1) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(output, row.output);
  }
  EXPECT_EQ(testing::TempFolder::readFile(unlistable / "measures.csv"), measuresHeading() + "\n");
}
#endif

}  // namespace
}  // namespace fluency
