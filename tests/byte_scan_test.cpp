// SPDX-License-Identifier: MIT
#include "analysis/byte_scan.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "analysis/lines.h"
#include "analysis/text_decoding.h"
#include "lines_reference.h"

namespace fluency {
namespace {

using reference::readsAs;
using reference::splitLinesAs;
using reference::splitLinesPlain;

/// Random text built from the bytes that matter to the scans: plain letters, the line ends
/// and their lead bytes, the marker's pieces, white space of one and more bytes, 0x1F (which
/// a borrow can mark), and bytes above 0x7F.
std::string randomText(std::mt19937& random, std::size_t size) {
  static const std::vector<std::string> pieces = {
      "a", "b", "q", "=", "\"", " ", "\t", "\n", "\r", "\r\n", "\v", "\f", "\x1c", "\x1d",
      "\x1e", "\x1f", "\x20", "\x7f", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xc2\xa0",
      "\xe3\x80\x80", "\xc3\xa9", "\xe2\x80", "\xc2", "name = \"", "name = \"SYLL\"",
      "abcdefghijklmnop"};
  std::string text;
  while (text.size() < size) text += pieces[random() % pieces.size()];
  return text;
}

TEST(ByteScan, SplitLinesGivesThePlainLinesInEitherByteOrder) {
  // A machine that took the lowest byte of a big-endian word for the first one would skip the
  // second line end here and give two lines.
  const std::string skipped = "a\nbcdefghijklmnop\nq";
  const std::vector<std::string_view> plain = splitLinesPlain(skipped);
  EXPECT_EQ(plain, (std::vector<std::string_view>{"a", "bcdefghijklmnop", "q"}));
  EXPECT_TRUE(readsAs(splitLinesAs<std::endian::big>(skipped), plain));
  EXPECT_TRUE(readsAs(splitLinesAs<std::endian::little>(skipped), plain));
  EXPECT_TRUE(readsAs(splitLines(skipped), plain));

  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Most texts short, some over several of the index's kept starts.
    const std::size_t size = round % 10 == 0 ? random() % 3000 : random() % 120;
    const std::string text = randomText(random, size);
    SCOPED_TRACE(text);
    const std::vector<std::string_view> lines = splitLinesPlain(text);
    ASSERT_TRUE(readsAs(splitLines(text), lines));
    ASSERT_TRUE(readsAs(splitLinesAs<std::endian::big>(text), lines));
    ASSERT_TRUE(readsAs(splitLinesAs<std::endian::little>(text), lines));
  }
}

TEST(ByteScan, FastScansFindWhatThePlainOnesFind) {
  std::mt19937 random(11);
  for (int round = 0; round < 1000; ++round) {
    const std::string text = randomText(random, random() % 90);
    SCOPED_TRACE(text);
    for (std::size_t from = 0; from <= text.size(); ++from) {
      const std::size_t candidate = scan::nextLineEndCandidatePlain(text, from);
      ASSERT_EQ(scan::nextLineEndCandidateAs<std::endian::little>(text, from), candidate);
      ASSERT_EQ(scan::nextLineEndCandidateAs<std::endian::big>(text, from), candidate);
      ASSERT_EQ(scan::asciiRunEnd(text, from), scan::asciiRunEndPlain(text, from));
      for (const std::string_view marker : {"name = \"", "\"S\"", "ab", "\r\n"}) {
        ASSERT_EQ(scan::findMarker(text, from, marker), scan::findMarkerPlain(text, from, marker));
      }
    }
  }
}

TEST(ByteScan, TrimmingTakesTheFastPathOnlyWhereItHolds) {
  struct Row {
    const char* why;
    std::string text;
    std::string trimmed;
  };
  const std::vector<Row> rows = {
      {"ASCII ends", " \t text = \"a\" \r", "text = \"a\""},
      {"nothing but white space", " \t\n ", ""},
      {"empty", "", ""},
      {"white space of several bytes inside the ASCII blanks",
       " \xc2\xa0"
       "a\xe3\x80\x80 ",
       "a"},
      {"a letter of several bytes at the end", " \xc3\xa9 ", "\xc3\xa9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(trimWhiteSpace(row.text), row.trimmed);
    EXPECT_EQ(trimWhiteSpacePlain(row.text), row.trimmed);
  }
  std::mt19937 random(13);
  for (int round = 0; round < 3000; ++round) {
    std::string text = randomText(random, random() % 40);
    if (!isValidUtf8(text)) continue;
    SCOPED_TRACE(text);
    ASSERT_EQ(trimWhiteSpace(text), trimWhiteSpacePlain(text));
  }
}

}  // namespace
}  // namespace fluency
