// SPDX-License-Identifier: MIT
#include "analysis/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/text_decoding.h"
#include "common/message_log.h"
#include "lines_reference.h"

namespace fluency {
namespace {

// Each row is split twice, into a fresh index and into one used before, and both are held against
// the byte-by-byte reference. The hand-written lines catch a mistake that the reference might
// share.
TEST(Lines, SplitsAtEveryLineEndCharacter) {
  struct Row {
    const char* why;
    std::string text;
    std::vector<std::string_view> lines;
  };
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
  // The same lines again into one index that still holds an earlier text's lines.
  const std::string earlier(300, 'x');
  // Both lines have 300 bytes, too long for the index's length byte, so what is kept for long
  // lines is filled too and must be gone after the next split. The text is a temporary that ends
  // with this statement, so reused must be refilled before its lines are read.
  Lines reused = splitLines(earlier + "\n" + earlier);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Lines lines = splitLines(row.text);
    // This compares contents only, as the expected views point into literals. The next check also
    // wants each view to lie at the same place in row.text.
    EXPECT_EQ(std::vector<std::string_view>(lines.begin(), lines.end()), row.lines);
    EXPECT_TRUE(reference::readsAs(lines, reference::splitLinesPlain(row.text)));
    // The index carries over from row to row, so the empty text must also clear the two lines left
    // by the row before it.
    splitLines(row.text, reused);
    EXPECT_TRUE(reference::readsAs(reused, reference::splitLinesPlain(row.text)));
  }
}

TEST(Lines, KeepsLongLinesAndManyLinesExactly) {
  // A line's length fits the index's byte up to 254; longer ones are kept apart, and every
  // 64th line's start is kept: lines of every such length, around those starts.
  const auto repeat = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string x254(254, 'x');
  const std::string x255(255, 'y');
  const std::string x256(256, 'z');
  struct Row {
    const char* why;
    std::string text;
    // Counted by hand: in the row of 64-line blocks, 1 + 62 + 1 lines five times make 320, and the
    // unended "end" makes 321. There the 255-byte lines fall on indexes 0, 64, 128 and so on, and
    // the 256-byte ones just before, on 63, 127 and so on.
    std::size_t lines;
  };
  const std::vector<Row> rows = {
      {"lines of 254, 255 and 256 bytes", x254 + "\n" + x255 + "\r\n" + x256, 3},
      {"a line of 255 bytes without a line end after it", x255, 1},
      {"a line of 70,000 bytes between short ones",
       "a\n" + std::string(70000, 'w') + "\xe2\x80\xa8" + "b", 3},
      {"300 line ends of every kind", repeat("\n\r\n\r\v\f\x1c\x1d\x1e\xc2\x85\xe2\x80\xa8", 30),
       300},
      {"long lines on both sides of the kept starts",
       repeat(x255 + "\n" + repeat("\n", 62) + x256 + "\r", 5) + "end", 321},
      {"a long line as every 64th line", repeat(repeat("s\n", 63) + x254 + x254 + "\n", 4), 256},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const Lines lines = splitLines(row.text);
    EXPECT_EQ(lines.size(), row.lines);
    EXPECT_TRUE(reference::readsAs(lines, reference::splitLinesPlain(row.text)));
  }
}

TEST(Lines, TakeAboutAByteALineHoweverManyLines) {
  // A text of line ends only: a view per line took 16 bytes a line.
  const std::string text(100000, '\n');
  const Lines lines = splitLines(text);
  EXPECT_EQ(lines.size(), text.size());
  // One byte of text is one line here, so the limit is 150,000 bytes for 100,000 lines: a byte for
  // each length and half a byte for everything else.
  EXPECT_LE(lines.memoryBytes(), text.size() * 3 / 2);
}

TEST(Lines, LineAtPastTheEndIsEmpty) {
  // Two lines, 0 and 1, since the final line end adds none. Index 2 is therefore the first past
  // the end, and its empty answer looks just like that for an empty line.
  const Lines lines = splitLines("x\n***\n");
  EXPECT_EQ(lineAt(lines, 0), "x");
  EXPECT_EQ(lineAt(lines, 1), "***");
  EXPECT_EQ(lineAt(lines, 2), "");
  EXPECT_EQ(lineAt(lines, 1000), "");
}

// A mark settles the encoding: bad bytes after one are an error, while without one they fall back
// to Latin-1, where each byte becomes a character of its own. The surrogate pair D83D DE42 gives
// 10000 + (3D << 10) + 242 = 1F642 in hexadecimal, four bytes in UTF-8.
TEST(TextDecoding, DecodesByByteOrderMarkThenUtf8ThenLatin1) {
  struct Row {
    const char* why;
    std::string bytes;
    std::string text;  // UTF-8, or the error when error is set
    bool error;
  };
  // UTF-16 rows give their length because a zero byte would otherwise end the string early.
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
    // decodeText replaces the bytes in place, so it works on a copy of the constant row.
    std::string bytes = row.bytes;
    const Result<void> decoded = decodeText(bytes);
    EXPECT_EQ(!decoded, row.error) << (decoded ? "" : decoded.failure().text);
    // After a failure the content of bytes is left unchecked.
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
  // Beyond 16 bits, and in a run of several digit sets that starts at 1D7CE: 11 places on, which
  // is the second set's one.
  EXPECT_EQ(decimalDigitValue(U'\U0001D7D9'), 1);  // mathematical double-struck one
  EXPECT_EQ(decimalDigitValue(U'\u00B2'), -1);     // superscript two
  EXPECT_EQ(decimalDigitValue(U'\u2463'), -1);     // circled four
  // The slash and the colon are the direct neighbours of 0 and 9, so they catch a range that is
  // one too wide.
  EXPECT_EQ(decimalDigitValue(U'/'), -1);
  EXPECT_EQ(decimalDigitValue(U':'), -1);
  EXPECT_EQ(decimalDigitValue(U'a'), -1);
  // Ideographic, no-break and hair spaces go from the ends, but the space between x and y stays.
  EXPECT_EQ(trimWhiteSpace("\xe3\x80\x80 \t x y\xc2\xa0\xe2\x80\x8a"), "x y");
  // Differs from the hair space above only in its last byte, 8B against 8A, so the whole character
  // has to be compared.
  EXPECT_EQ(trimWhiteSpace("\xe2\x80\x8b"
                           "x"),
            "\xe2\x80\x8b"
            "x");  // zero width space is not white
}

}  // namespace
}  // namespace fluency
