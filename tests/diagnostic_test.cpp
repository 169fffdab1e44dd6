// SPDX-License-Identifier: MIT
#include "common/diagnostic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fluency {
namespace {

// Checks how a diagnostic turns into one line of text and how Result carries either a value or a
// diagnostic. The line opens with a blank. The file name follows only when it is not empty, and
// the line number only when there is a file and the number is not 0.
TEST(Diagnostic, LineNamesTheFileAndTheLineWhereThereAreThey) {
  struct Row {
    const char* why;
    Diagnostic diagnostic;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"text alone", {"", 0, "SENT tier not found"}, " SENT tier not found"},
      {"a file", {"s01.TextGrid", 0, "cannot be read"}, " s01.TextGrid: cannot be read"},
      {"a file and a line",
       {"s01.TextGrid", 14, "the time \"x\" is not a number"},
       " s01.TextGrid, line 14: the time \"x\" is not a number"},
      {"a line without a file is not shown", {"", 3, "No AS-UNIT found."}, " No AS-UNIT found."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(diagnosticLine(row.diagnostic), row.line);
  }
}

TEST(Diagnostic, ResultHoldsAValueOrAFailure) {
  const Result<int> value = 7;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  // The diagnostic converts implicitly, as the 7 above does, so a function returning a Result can
  // return either one directly.
  const Result<int> failure = Diagnostic{"a", 1, "b"};
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.failure(), (Diagnostic{"a", 1, "b"}));
}

}  // namespace
}  // namespace fluency
