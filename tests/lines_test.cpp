// SPDX-License-Identifier: MIT
#include "analysis/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/text_decoding.h"
#include "common/message_log.h"

namespace fluency {
namespace {

// Tests the steps that turn a file's bytes into lines of text: decodeText makes UTF-8 of them in
// place, splitLines cuts text at line ends, and lineAt reads a line by index. Both forms of
// splitLines, the one that returns the lines and the one that fills a given vector, must agree on
// every row. The last test covers the character rules for decimal digits and white space.
TEST(Lines, SplitsAtEveryLineEndCharacter) {
  struct Row {
    const char* why;
    std::string text;
    std::vector<std::string_view> lines;
  };
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1cb" would
  // be one escape, not 1C and then b. The row with the same lead bytes has C2 A0 and E2 80 AF,
  // which begin like U+0085 and U+2028 but end no line, so a match on the lead byte alone is not
  // enough.
  const std::vector<Row> rows = {
      {"LF", "a\nb", {"a", "b"}},
      {"CR LF is one line end", "a\r\nb", {"a", "b"}},
      {"a lone CR", "a\rb", {"a", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"vertical tab and form feed", "a\vb\fc", {"a", "b", "c"}},
      {"separators 1C to 1E",
       "a\x1c"
       "b\x1d"
       "c\x1e"
       "d",
       {"a", "b", "c", "d"}},
      {"next line U+0085",
       "a\xc2\x85"
       "b",
       {"a", "b"}},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c",
       {"a", "b", "c"}},
      {"other characters with the same lead bytes",
       "\xc2\xa0\xe2\x80\xaf",
       {"\xc2\xa0\xe2\x80\xaf"}},
      {"an empty line between two ends", "a\n\nb", {"a", "", "b"}},
      {"a final line end adds no line", "a\n", {"a"}},
      {"two final line ends add one", "a\n\n", {"a", ""}},
      {"empty text has no line", "", {}},
      {"a lone line end is one empty line", "\n", {""}},
      {"a final CR", "a\r", {"a"}},
  };
  // The same lines again into one vector that still holds the previous text's lines.
  Lines reused = {"a line of an earlier text"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Lines lines = splitLines(row.text);
    EXPECT_EQ(std::vector<std::string_view>(lines.begin(), lines.end()), row.lines);
    // The vector still holds the row before, so this form has to replace the contents, not append.
    // The empty text must leave it with no line at all.
    splitLines(row.text, reused);
    EXPECT_EQ(reused, lines);
  }
}

TEST(Lines, LineAtPastTheEndIsEmpty) {
  // Two lines, as the final line end adds none, so index 2 is the first one past the end.
  const Lines lines = splitLines("x\n***\n");
  EXPECT_EQ(lineAt(lines, 0), "x");
  EXPECT_EQ(lineAt(lines, 1), "***");
  EXPECT_EQ(lineAt(lines, 2), "");
  EXPECT_EQ(lineAt(lines, 1000), "");
}

TEST(TextDecoding, DecodesByByteOrderMarkThenUtf8ThenLatin1) {
  struct Row {
    const char* why;
    std::string bytes;
    std::string text;  // UTF-8, or the error when error is set
    bool error;
  };
  // A mark settles the encoding, so bad bytes after one are an error; without a mark, bytes that
  // are not UTF-8 are read as Latin-1, one character each. The big-endian pair D83D DE42 gives
  // 10000 + 3D * 400 + 242 = 1F642 in hex, which is F0 9F 99 82 in UTF-8.
  const std::vector<Row> rows = {
      {"ASCII stays", "ab", "ab", false},
      {"UTF-8 stays", "\xc3\xa7", "\xc3\xa7", false},
      {"UTF-8 mark is dropped",
       "\xef\xbb\xbf"
       "a",
       "a", false},
      {"UTF-16 little-endian",
       std::string("\xff\xfe"
                   "a\0\xe7\0",
                   6),
       "a\xc3\xa7", false},
      {"UTF-16 big-endian with a pair", std::string("\xfe\xff\xd8\x3d\xde\x42", 6),
       "\xf0\x9f\x99\x82", false},
      {"Latin-1 when not UTF-8",
       "\xe7"
       "a",
       "\xc3\xa7"
       "a",
       false},
      {"an overlong form is not UTF-8", "\xc0\xaf", "\xc3\x80\xc2\xaf", false},
      {"a surrogate is not UTF-8", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80", false},
      {"past U+10FFFF is not UTF-8", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80", false},
      {"odd UTF-16",
       std::string("\xff\xfe"
                   "a",
                   3),
       "", true},
      {"unpaired high surrogate",
       std::string("\xff\xfe\x3d\xd8"
                   "a\0",
                   6),
       "", true},
      {"unpaired low surrogate", std::string("\xfe\xff\xde\x42", 4), "", true},
      {"UTF-8 mark over bad UTF-8", "\xef\xbb\xbf\xe7", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // decodeText changes the string it is given, so it gets a copy of the constant row.
    std::string bytes = row.bytes;
    const Result<void> decoded = decodeText(bytes);
    EXPECT_EQ(!decoded, row.error) << (decoded ? "" : decoded.failure().text);
    // After an error the contents of bytes are left unchecked; the row's text is just a filler
    // there.
    if (!row.error) {
      EXPECT_EQ(bytes, row.text);
    }
  }
}

TEST(TextDecoding, KnowsDecimalDigitsOfEveryScriptAndNothingElse) {
  EXPECT_EQ(decimalDigitValue(U'7'), 7);
  EXPECT_EQ(decimalDigitValue(U'\u0663'), 3);      // Arabic-Indic three
  EXPECT_EQ(decimalDigitValue(U'\u096F'), 9);      // Devanagari nine
  EXPECT_EQ(decimalDigitValue(U'\uFF12'), 2);      // full-width two
  EXPECT_EQ(decimalDigitValue(U'\U0001D7D9'), 1);  // mathematical double-struck one
  // Superscript and circled numbers have a numeric value but are not decimal digits, so they give
  // -1.
  EXPECT_EQ(decimalDigitValue(U'\u00B2'), -1);     // superscript two
  EXPECT_EQ(decimalDigitValue(U'\u2463'), -1);     // circled four
  // '/' and ':' stand directly before '0' and after '9' in ASCII, which catches a range that is
  // one too wide.
  EXPECT_EQ(decimalDigitValue(U'/'), -1);
  EXPECT_EQ(decimalDigitValue(U':'), -1);
  EXPECT_EQ(decimalDigitValue(U'a'), -1);
  // Trims U+3000, a blank and a tab in front and U+00A0 and U+200A behind; the blank between x and
  // y stays.
  EXPECT_EQ(trimWhiteSpace("\xe3\x80\x80 \t x y\xc2\xa0\xe2\x80\x8a"), "x y");
  EXPECT_EQ(trimWhiteSpace("\xe2\x80\x8b"
                           "x"),
            "\xe2\x80\x8b"
            "x");  // zero width space is not white
}

}  // namespace
}  // namespace fluency
