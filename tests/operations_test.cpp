// SPDX-License-Identifier: MIT
// What the shared operations tell a front end besides their files and texts: the progress of
// a run, a check and a comparison, and where a run stopped.
#include "operations/operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace fluency {
namespace {

using Calls = std::vector<std::pair<std::size_t, std::size_t>>;

class NullLog final : public MessageLog {
 public:
  void appendLine(std::string_view) override {}
  void appendPlain(std::string_view) override {}
};

std::string soundGrid() { return testing::textGrid(testing::workedExampleTiers()); }

std::string gridWithoutSent() {
  std::vector<testing::Tier> tiers = testing::workedExampleTiers();
  tiers.pop_back();
  return testing::textGrid(tiers);
}

/// Each call's done rises by one from 0 to the last, out of the same total.
void expectCounted(const Calls& calls, std::size_t last, std::size_t total) {
  ASSERT_FALSE(calls.empty());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i], std::pair(i, total)) << "call " << i;
  }
  EXPECT_EQ(calls.back().first, last);
}

TEST(Operations, ARunCountsItsFilesAndSaysWhereItStopped) {
  testing::TempFolder folder;
  folder.write("a.TextGrid", soundGrid());
  folder.write("b.TextGrid", soundGrid());
  folder.write("c.TextGrid", gridWithoutSent());
  NullLog log;
  Calls calls;
  // One worker: the listing's order decides which files come before c.TextGrid.
  const RunSummary run =
      runOperation({folder.dir(), std::nullopt, 1, std::nullopt, IdentifierForm::formula}, log,
                   [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.outcome, RunOutcome::FileFailed);
  EXPECT_EQ(run.dataFiles, 3U);
  EXPECT_EQ(run.failedFile, "c.TextGrid");
  EXPECT_EQ(run.rows + notAnalysedCount(run), 3U);
  expectCounted(calls, run.rows, 3);
  EXPECT_EQ(run.tablePath, folder.dir() + "measures.csv");
}

TEST(Operations, ACheckAndAComparisonCountTheirFiles) {
  testing::TempFolder a;
  testing::TempFolder b;
  for (const testing::TempFolder* f : {&a, &b}) {
    f->write("r1.TextGrid", soundGrid());
    f->write("r2.TextGrid", soundGrid());
  }
  a.write("r3.TextGrid", gridWithoutSent());
  Calls checked;
  const CheckSummary check =
      checkOperation(a.dir(), 0, [&](std::size_t d, std::size_t t) { checked.emplace_back(d, t); });
  EXPECT_FALSE(checkPassed(check));
  EXPECT_EQ(check.files, 3U);
  EXPECT_EQ(check.failed, 1U);
  expectCounted(checked, 3, 3);

  // A stop request, as the window makes when it is closed, ends the check after the file in
  // hand, on one thread and on several.
  for (const unsigned jobs : {1U, 3U}) {
    SCOPED_TRACE(jobs);
    StopRequest stop;
    Calls stopped;
    const CheckSummary early = checkOperation(
        a.dir(), jobs,
        [&](std::size_t d, std::size_t t) {
          stopped.emplace_back(d, t);
          if (d == 1) stop.request();
        },
        &stop);
    EXPECT_TRUE(early.stoppedOnRequest);
    expectCounted(stopped, 1, 3);
    EXPECT_FALSE(check.stoppedOnRequest);
  }

  testing::TempFolder out;
  Calls compared;
  AgreementOptions options;
  options.table = out.dir() + "agreement.csv";
  options.folders = {a.dir(), b.dir()};
  const AgreementSummary agreement = agreementOperation(
      options, [&](std::size_t d, std::size_t t) { compared.emplace_back(d, t); });
  ASSERT_FALSE(agreement.failure) << *agreement.failure;
  EXPECT_EQ(agreement.tierTable, out.dir() + "agreement-tiers.csv");
  EXPECT_FALSE(allCompared(agreement)) << "r3.TextGrid is in A only";
  // Every name counts, r3.TextGrid too: it is read to be left out.
  expectCounted(compared, 3, 3);

  // A stop request ends the comparison after the response in hand, and nothing is written.
  testing::TempFolder stoppedOut;
  options.table = stoppedOut.dir() + "agreement.csv";
  options.jobs = 1;
  StopRequest stop;
  Calls stopped;
  const AgreementSummary early = agreementOperation(
      options,
      [&](std::size_t d, std::size_t t) {
        stopped.emplace_back(d, t);
        if (d == 1) stop.request();
      },
      &stop);
  EXPECT_EQ(early.failure, "The comparison was stopped before its end");
  expectCounted(stopped, 1, 3);
  EXPECT_TRUE(early.written.empty());
  EXPECT_FALSE(std::filesystem::exists(options.table));
}

}  // namespace
}  // namespace fluency
