// SPDX-License-Identifier: MIT
// The window program started from a terminal: what it answers without opening a window, and
// what it says when no window can be opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/licence.h"
#include "test_support.h"

namespace fluency {
namespace {

#ifndef _WIN32
using testing::runCommand;
using testing::shellQuoted;

// No display of any kind, and the toolkit left to choose its platform itself.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

struct Streams {
  int status;
  std::string out;
  std::string err;
};

Streams runWindowProgram(const std::string& environment, const std::string& arguments) {
  const std::string program = environment + shellQuoted(TALVEX_WINDOW) + " " + arguments;
  const testing::CommandResult out = runCommand(program + " 2>/dev/null");
  const testing::CommandResult err = runCommand(program + " 2>&1 1>/dev/null");
  EXPECT_EQ(out.status, err.status);
  return {out.status, out.output, err.output};
}

TEST(WindowProgram, WithoutADisplayItSaysSoInOneLineAndPointsToTheCommandLine) {
  const std::string line =
      "talvex: no display was found; talvex-cli DIR does the same run without a window\n";
  struct Row {
    const char* why;
    std::string environment;
  };
  const std::vector<Row> rows = {
      {"no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM", kNoDisplay},
      {"a DISPLAY where no server listens", kNoDisplay + "DISPLAY=:97 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Streams run = runWindowProgram(row.environment, "");
    // An abort would not count as an exit at all (status -1).
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line);
  }
}

TEST(WindowProgram, AnswersHelpAndVersionWithoutAWindow) {
  // Without a display, any attempt at a window would end with status 1.
  struct Row {
    const char* option;
    std::string start;
  };
  const std::vector<Row> rows = {
      {"--help", "usage: talvex\n"},
      {"-h", "usage: talvex\n"},
      {"--version", "talvex (Talvex Calculator) 1.1.4\n"},
      {"-V", "talvex (Talvex Calculator) 1.1.4\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    const Streams run = runWindowProgram(kNoDisplay, row.option);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with(row.start)) << run.out;
    EXPECT_EQ(run.err, "");
  }
  EXPECT_NE(runWindowProgram(kNoDisplay, "--help").out.find("talvex-cli DIR"), std::string::npos);
  // The version line, then the licence as talvex-cli shows it.
  EXPECT_EQ(runWindowProgram(kNoDisplay, "-V").out,
            "talvex (Talvex Calculator) 1.1.4\n" + std::string(kLicenceNotice));
}
#endif

}  // namespace
}  // namespace fluency
