// SPDX-License-Identifier: MIT
// Where talvex-cli's option table puts each value. The answers of whole command lines (their
// output, usage errors and help) are held by tests/cli_lines_test.py.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"

namespace fluency::cli {
namespace {

/// Every field of a command line that differs from a default one, in one line.
std::string described(const CommandLine& line) {
  // The cast of line.mode indexes this list, so its order must be that of the mode's enumerators;
  // a mode added without a name at its own position would print the wrong word or read past the
  // end.
  static constexpr const char* kModes[] = {"run",       "check", "codebook",
                                           "agreement", "help",  "version"};
  std::ostringstream out;
  out << kModes[static_cast<int>(line.mode)];
  // Fields are appended in this fixed order, not in the order of the arguments, so an expected
  // text follows the order here. A run's and an agreement's thread counts are separate fields that
  // both print as "jobs=".
  const RunOptions& run = line.run;
  if (!run.folder.empty()) out << " folder=" << run.folder;
  if (run.reportPath) out << " report=" << *run.reportPath;
  if (run.eventsPath) out << " events=" << *run.eventsPath;
  if (run.identifiers == IdentifierForm::plain) out << " plain";
  if (run.jobs != 0) out << " jobs=" << run.jobs;
  if (line.codebookPath) out << " codebook=" << *line.codebookPath;
  const AgreementOptions& a = line.agreement;
  // A default-made object supplies the values to compare with, so the defaults are not repeated
  // here. An option given its own default value therefore prints nothing.
  const AgreementOptions defaults;
  if (!a.table.empty()) out << " table=" << a.table;
  for (const std::string& folder : a.folders) out << " dir=" << folder;
  if (a.reportPath) out << " page=" << *a.reportPath;
  if (a.jobs != 0) out << " jobs=" << a.jobs;
  if (a.settings.tolerance != defaults.settings.tolerance) {
    out << " tolerance=" << a.settings.tolerance;
  }
  if (a.settings.step != defaults.settings.step) out << " step=" << a.settings.step;
  if (a.pairingTable) out << " pair=" << *a.pairingTable;
  if (!a.suffix.empty()) out << " suffix=" << a.suffix;
  // The list is optional: when it is set but empty, "summary=" still appears with nothing after
  // it. The entries are zero-based, so "--summary 1,64" reads "summary=0;63;".
  if (a.summaryMeasures) {
    out << " summary=";
    for (const std::size_t measure : *a.summaryMeasures) out << measure << ";";
  }
  if (a.summaryIcc != defaults.summaryIcc) out << " icc=" << static_cast<int>(a.summaryIcc);
  if (a.bootstrap.rounds != defaults.bootstrap.rounds) out << " rounds=" << a.bootstrap.rounds;
  if (a.bootstrap.seed != defaults.bootstrap.seed) out << " seed=" << a.bootstrap.seed;
  return out.str();
}

TEST(CliOptions, PutsEachValueWhereItsOptionSays) {
  struct Row {
    const char* why;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // The expected texts are whole lines, so a value that lands in a wrong field fails the row just
  // as a lost one does. "--icc C,k" reads "icc=3" because the enumerator is printed as its number.
  const Row rows[] = {
      {"a run", {"data"}, "run folder=data"},
      {"every option of a run, both forms",
       {"--report=r.html", "--events", "e.csv", "--plain-names", "--jobs=3", "data"},
       "run folder=data report=r.html events=e.csv plain jobs=3"},
      {"the last --jobs counts", {"--jobs", "2", "data", "--jobs", "5"}, "run folder=data jobs=5"},
      {"a check", {"--jobs", "2", "--check", "--", "-d"}, "check folder=-d jobs=2"},
      {"a codebook", {"--codebook", "cb.json"}, "codebook codebook=cb.json"},
      {"help stops the reading", {"--help", "--frobnicate"}, "help"},
      {"-V is --version", {"data", "-V"}, "version folder=data"},
      {"an agreement with every option",
       {"A",         "--agreement", "t.csv",  "--report", "p.html",        "--tolerance=0.5",
        "--step",    "0.25",        "--jobs", "4",        "--suffix",      "_b",
        "--summary", "1,64",        "--icc",  "C,k",      "--bootstrap=9", "--seed",
        "42",        "B",           "C"},
       "agreement table=t.csv dir=A dir=B dir=C page=p.html jobs=4 tolerance=0.5 step=0.25 "
       "suffix=_b summary=0;63; icc=3 rounds=9 seed=42"},
      {"a pairing table",
       {"--agreement=t.csv", "--pair", "p.csv", "A", "B"},
       "agreement table=t.csv dir=A dir=B pair=p.csv"},
      {"an agreement's folders after --",
       {"--agreement", "t.csv", "--", "--check", "-B"},
       "agreement table=t.csv dir=--check dir=-B"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const auto parsed = parseCommandLine(row.arguments);
    // The message is evaluated only when the assertion fails; on a parsed CommandLine,
    // std::get<UsageError> would throw. The assertion also has to come before the next line, which
    // takes the CommandLine out of the variant.
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << std::get<UsageError>(parsed).why;
    EXPECT_EQ(described(std::get<CommandLine>(parsed)), row.expected);
  }
}

}  // namespace
}  // namespace fluency::cli
