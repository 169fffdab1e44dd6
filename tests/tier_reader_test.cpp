// SPDX-License-Identifier: MIT
#include "analysis/tier_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fluency {
namespace {

using testing::Item;
using testing::Tier;

// One side carries the outcome: a text that reads has tiers and an empty log, a text that fails
// has no tiers and one log line. A test may therefore check either side alone.
struct ReadResult {
  std::optional<TierContents> tiers;
  std::string log;
};

/// The tiers, or the diagnostic's line as the run writes it to the log.
ReadResult readText(const std::string& text, std::string_view name = "t.TextGrid") {
  auto tiers = readTierText(text, name);
  // The line end is added here, so the expected logs below end in a line feed.
  if (!tiers) return {std::nullopt, diagnosticLine(tiers.failure()) + "\n"};
  return {std::move(*tiers), ""};
}

// The tiers go through their text form, so the reader meets the name, kind and item lines of a
// data file. A diagnostic that names the file then says t.TextGrid.
ReadResult readTiersOf(const std::vector<Tier>& tiers) {
  return readText(testing::textGrid(tiers));
}

std::string fixture(const std::string& name) {
  // Binary mode keeps carriage returns and UTF-16 bytes as they are on disk, which the encoding
  // test depends on. A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(std::string(TALVEX_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The worked example is turned round and given a foreign tier in the middle; the totals must not
// change.
TEST(TierReader, ReadsTheFiveTiersInAnyOrder) {
  auto tiers = testing::workedExampleTiers();
  std::reverse(tiers.begin(), tiers.end());
  // This label holds two disfluency codes and a pause category. If the tier were not passed over,
  // DYSF would have more than 2 entries or PAUS more than 7.
  tiers.insert(tiers.begin() + 2, testing::intervalTier("words", {{"0", "5", "SC RP silent"}}));
  const ReadResult r = readTiersOf(tiers);
  ASSERT_TRUE(r.tiers) << r.log;
  EXPECT_EQ(r.log, "");
  EXPECT_EQ(r.tiers->SYLL.size(), 9U);
  EXPECT_EQ(r.tiers->PAUS.size(), 7U);
  EXPECT_EQ(r.tiers->ASUN.size(), 3U);
  EXPECT_EQ(r.tiers->DYSF.size(), 2U);
  EXPECT_EQ(r.tiers->SENT_count, 2);
  // Both clauses come from the label e-2; the units e and e+ carry no digit and add none.
  EXPECT_EQ(r.tiers->clause_count, 2);
  EXPECT_TRUE(r.tiers->calculate_complexity);
}

// The ten diagnostics are five tiers, each either absent or of the wrong kind. They name the tier
// but neither file nor line, unlike the diagnostics for items further down.
TEST(TierReader, LocatesAndChecksTiersWithTheTenDiagnostics) {
  const auto without = [](std::string_view name) {
    auto tiers = testing::workedExampleTiers();
    std::erase_if(tiers, [&](const Tier& t) { return t.name == name; });
    return testing::textGrid(tiers);
  };
  // Keeps the name and swaps the kind, so the tier is found and then refused. What the single new
  // item holds does not matter, because the kind is checked before items are read.
  const auto wrongKind = [](std::string_view name) {
    auto tiers = testing::workedExampleTiers();
    for (Tier& t : tiers) {
      if (t.name == name)
        t = t.pointTier ? testing::intervalTier(t.name, {{"0", "1", "x"}})
                        : testing::pointTier(t.name, {"1"});
    }
    return testing::textGrid(tiers);
  };
  // Index 0 relies on SYLL being the first tier of the worked example.
  auto renamed = testing::workedExampleTiers();
  renamed[0].name = "syll";
  auto renamed2 = testing::workedExampleTiers();
  renamed2[0].name = "SYLL2";
  const std::string full = testing::textGrid(testing::workedExampleTiers());
  // A line that reads exactly *** cannot be told from the end of the lines.
  const std::string starsFirst = "***\n" + full;
  // The cut is made before the eight blanks of the name line, so that *** gets a line to itself.
  // The tiers before it are still found and SENT behind it is not.
  const std::string starsBeforeSent = full.substr(0, full.find("        name = \"SENT\"")) +
                                      "***\n" + full.substr(full.find("        name = \"SENT\""));

  struct Row {
    const char* why;
    std::string text;
    std::string log;
  };
  // When several tiers are missing, the log names the first one looked for: an empty file lacks
  // all five and reports SYLL. The last row also spoils a time, by exchanging the 13 characters of
  // number = 0.75, yet the missing SENT tier is what gets reported. It calls without() twice,
  // which works because each call builds the same text, so the position found in one fits the
  // other.
  const std::vector<Row> rows = {
      {"no SYLL", without("SYLL"), " SYLL tier not found\n"},
      {"no PAUS", without("PAUS"), " PAUS tier not found\n"},
      {"no ASUN", without("ASUN"), " ASUN tier not found\n"},
      {"no DYSF", without("DYSF"), " DYSF tier not found\n"},
      {"no SENT", without("SENT"), " SENT tier not found\n"},
      {"SYLL as intervals", wrongKind("SYLL"), " SYLL tier should be a point tier, not interval\n"},
      {"PAUS as points", wrongKind("PAUS"), " PAUS tier should be an interval tier, not point\n"},
      {"ASUN as points", wrongKind("ASUN"), " ASUN tier should be an interval tier, not point\n"},
      {"DYSF as points", wrongKind("DYSF"), " DYSF tier should be an interval tier, not point\n"},
      {"SENT as points", wrongKind("SENT"), " SENT tier should be an interval tier, not point\n"},
      {"names are case-sensitive", testing::textGrid(renamed), " SYLL tier not found\n"},
      {"SYLL2 is not SYLL", testing::textGrid(renamed2), " SYLL tier not found\n"},
      {"*** first", starsFirst, " SYLL tier not found\n"},
      {"*** before SENT", starsBeforeSent, " SENT tier not found\n"},
      {"the short text form has no name lines", fixture("praat/short_form.TextGrid"),
       " SYLL tier not found\n"},
      {"an empty file", "", " SYLL tier not found\n"},
      {"a file of line ends", std::string(1000, '\n'), " SYLL tier not found\n"},
      {"tiers are located and checked before items are read",
       without("SENT").replace(without("SENT").find("number = 0.75"), 13, "number = zzzz"),
       " SENT tier not found\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const ReadResult r = readText(row.text);
    EXPECT_FALSE(r.tiers);
    EXPECT_EQ(r.log, row.log);
  }
}

TEST(TierReader, TheFirstTierOfANameIsUsedAndAKindLinePastTheEndPasses) {
  auto tiers = testing::workedExampleTiers();
  // If this second SENT tier were used the count would be 3, and if both were used it would be 5.
  tiers.push_back(
      testing::intervalTier("SENT", {{"0", "1", "S"}, {"1", "2", "S"}, {"2", "3", "S"}}));
  const ReadResult twice = readTiersOf(tiers);
  ASSERT_TRUE(twice.tiers) << twice.log;
  EXPECT_EQ(twice.tiers->SENT_count, 2);

  auto noSent = testing::workedExampleTiers();
  // SENT is the last tier of the example, so this leaves the other four whole.
  noSent.pop_back();
  // The text stops one line after the name, before the line that would tell the tier's kind.
  // Nothing contradicts an interval tier, so the read succeeds and counts no sentences.
  const std::string endsAtName =
      testing::textGrid(noSent) + "        name = \"SENT\" \n        xmin = 0 \n";
  const ReadResult r = readText(endsAtName);
  ASSERT_TRUE(r.tiers) << r.log;
  EXPECT_EQ(r.tiers->SENT_count, 0);
}

// A label is searched for each category or code in turn, so one label can give several entries,
// while a code repeated within it gives one.
TEST(TierReader, LabelsAreTestedAsSubstringsOnceEach) {
  auto tiers = testing::workedExampleTiers();
  // The label silent dm gives two entries at 0, and silent silent gives one at 3. The empty label,
  // noise and Silent give none, as the search minds case. The last label gives three entries in
  // the order sounding, fp, dm, which is not their order in the label.
  testing::replaceTier(tiers, testing::intervalTier("PAUS", {{"0", "1", "silent dm"},
                                                             {"1", "2", ""},
                                                             {"2", "3", "noise"},
                                                             {"3", "4", "silent silent"},
                                                             {"4", "5", "Silent"},
                                                             {"5", "6", "dmfp sounding"}}));
  // RPST gives RP and ST, RPRP a single RP, xSCx an SC in spite of the letters around it, RF an RF
  // and the lower-case rp nothing: five entries in all.
  testing::replaceTier(tiers, testing::intervalTier("DYSF", {{"0", "1", "RPST"},
                                                             {"1", "2", "RPRP"},
                                                             {"2", "3", "rp"},
                                                             {"3", "4", "xSCx"},
                                                             {"4", "5", "RF"}}));
  // A sentence counts where an s or S stands directly between double quotes. S2 and the S after a
  // blank fail for that reason, while the doubled quotes in the last label enclose an s and pass.
  testing::replaceTier(tiers, testing::intervalTier("SENT", {{"0", "1", "S"},
                                                             {"1", "2", "s"},
                                                             {"2", "3", "S2"},
                                                             {"3", "4", " S"},
                                                             {"4", "5", ""},
                                                             {"5", "6", "x\"\"s\"\"y"}}));
  const ReadResult r = readTiersOf(tiers);
  ASSERT_TRUE(r.tiers) << r.log;
  // Pairs can be compared as one sequence, so the order of the entries is tested along with their
  // content.
  std::vector<std::pair<PauseCategory, double>> paus;
  for (const PauseEntry& e : r.tiers->PAUS) paus.emplace_back(e.category, e.start);
  const std::vector<std::pair<PauseCategory, double>> expected = {
      {PauseCategory::silent, 0},   {PauseCategory::dm, 0}, {PauseCategory::silent, 3},
      {PauseCategory::sounding, 5}, {PauseCategory::fp, 5}, {PauseCategory::dm, 5}};
  EXPECT_EQ(paus, expected);
  EXPECT_EQ(r.tiers->codedAs(DisfluencyCode::RP).size(), 2U);
  EXPECT_EQ(r.tiers->codedAs(DisfluencyCode::ST).size(), 1U);
  EXPECT_EQ(r.tiers->codedAs(DisfluencyCode::SC).size(), 1U);
  EXPECT_EQ(r.tiers->codedAs(DisfluencyCode::RF).size(), 1U);
  ASSERT_EQ(r.tiers->DYSF.size(), 5U);  // in the order of appending: RP, ST, RP, SC, RF
  // Index 1 is the ST of RPST, which shares its start with the RP before it, and index 3 is the SC
  // of the fourth interval.
  EXPECT_EQ(r.tiers->DYSF[1].start, 0);
  EXPECT_EQ(r.tiers->DYSF[3].start, 3);
  EXPECT_EQ(r.tiers->SENT_count, 3);  // S, s, and a quoted s inside a label
}

// Each row replaces one label of the worked example, and the totals must be the example's own plus
// what the row adds.
TEST(TierReader, AsUnitLabels) {
  struct Row {
    const char* why;
    std::string textLine;  // the whole text line of one ASUN interval
    // Entries the label adds to ASUN: 1 when it begins with e or E, otherwise 0.
    std::size_t units;
    bool clauseUnit;  // flag Y
    // What the label adds to the four totals. A minus counts as correct and a plus as incorrect,
    // even without an e; a label of more than one character counts as a clause unit; the digit at
    // its end is added to the clauses. For e-12 that makes 1, 0, 1 and 2.
    std::int64_t correct, incorrect, clauseUnits, clauses;
    bool complexity;
  };
  // Decimal digits of other scripts count with their value, while a superscript two does not.
  // Length goes by characters and not bytes, so an emoji of four bytes is too short to be a clause
  // unit. The last row has no closing quote and loses its x instead, which leaves e-3.
  const std::vector<Row> rows = {
      {"e", "text = \"e\"", 1, false, 0, 0, 0, 0, false},
      {"e-2", "text = \"e-2\"", 1, true, 1, 0, 1, 2, true},
      {"E+", "text = \"E+\"", 1, true, 0, 1, 1, 0, false},
      {"a lone -", "text = \"-\"", 0, 0, 1, 0, 0, 0, false},
      {"both signs", "text = \"e+-\"", 1, true, 1, 1, 1, 0, false},
      {"only the last digit counts", "text = \"e-12\"", 1, true, 1, 0, 1, 2, true},
      {"a final 0 still turns complexity on", "text = \"x0\"", 0, 0, 0, 0, 1, 0, true},
      {"Arabic-Indic three", "text = \"e-\xd9\xa3\"", 1, true, 1, 0, 1, 3, true},
      {"full-width seven", "text = \"e+\xef\xbc\x97\"", 1, true, 0, 1, 1, 7, true},
      {"mathematical digit outside the BMP", "text = \"e\xf0\x9d\x9f\x9a\"", 1, true, 0, 0, 1, 2,
       true},
      {"a superscript two is no digit", "text = \"e-\xc2\xb2\"", 1, true, 1, 0, 1, 0, false},
      {"one character outside the BMP is one character", "text = \"\xf0\x9f\x99\x82\"", 0, 0, 0, 0,
       0, 0, false},
      {"one accented character", "text = \"\xc3\xa9\"", 0, 0, 0, 0, 0, 0, false},
      {"empty", "text = \"\"", 0, 0, 0, 0, 0, 0, false},
      {"white space inside the quotes stays", "text = \" e\"", 0, 0, 0, 0, 1, 0, false},
      {"trimmed with Unicode white space", "\xe3\x80\x80text = \"e-1\"\xc2\xa0 \t", 1, true, 1, 0,
       1, 1, true},
      {"a doubled quote ends the label", "text = \"e\"\"-2\"", 1, false, 0, 0, 0, 0, false},
      {"the last character goes, quote or not", "text = \"e-3x", 1, true, 1, 0, 1, 3, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string text = testing::textGrid(testing::workedExampleTiers());
    // Give the unit at 0-0.5 (empty label) the text line of the row.
    const std::size_t at = text.find("text = \"\"", text.find("name = \"ASUN\""));
    // Replaces from just after the preceding line feed up to the next one, indentation included.
    // The row thus sets the outer white space of the line itself, which the trimming row needs.
    text.replace(text.rfind('\n', at) + 1, text.find('\n', at) - text.rfind('\n', at) - 1,
                 row.textLine);
    const ReadResult r = readText(text);
    ASSERT_TRUE(r.tiers) << r.log;
    // The example's own units: e-2 (Y), e (N), e+ (Y).
    ASSERT_EQ(r.tiers->ASUN.size(), row.units + 3);
    // The replaced interval is the first of its tier, so its unit comes at index 0. When the row
    // adds no unit, index 0 holds the example's e-2 and says nothing about the row.
    if (row.units > 0) {
      EXPECT_EQ(r.tiers->ASUN[0].isClauseUnit, row.clauseUnit);
    }
    // The example's e-2 brings one correct unit and two clauses, its e+ one incorrect unit, and
    // both are clause units; hence the 1, 1, 2 and 2 added here. For the row e-12 the totals are
    // 2, 1, 3 and 4.
    EXPECT_EQ(r.tiers->correct_ASunit_count, row.correct + 1);
    EXPECT_EQ(r.tiers->incorrect_ASunit_count, row.incorrect + 1);
    EXPECT_EQ(r.tiers->clause_ASunit_count, row.clauseUnits + 2);
    EXPECT_EQ(r.tiers->clause_count, row.clauses + 2);
    EXPECT_TRUE(r.tiers->calculate_complexity);
  }
  // A digit in an AS-unit label is what turns complexity on, and e- as the sole label has none.
  auto noDigits = testing::workedExampleTiers();
  testing::replaceTier(noDigits, testing::intervalTier("ASUN", {{"0", "1", "e-"}}));
  EXPECT_FALSE(readTiersOf(noDigits).tiers->calculate_complexity);
}

/// The 1-based number of the first line of text that contains needle after the text `after`.
std::size_t lineNumberOf(const std::string& text, std::string_view after, std::string_view needle) {
  // Both strings must occur in text, needle behind after, or the count below would run past the
  // end. A match on the first line has no line feed before it and gives 0 + 1 = 1.
  const std::size_t at = text.find(needle, text.find(after));
  return static_cast<std::size_t>(
             std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) +
         1;
}

TEST(TierReader, TimeFields) {
  struct Row {
    const char* why;
    std::string field;  // what stands after "xmin ="
    double value;       // when it reads
    // Empty when the field should read; this decides which branch of the loop checks the row.
    std::string error;  // the complaint otherwise
  };
  // A field must be a number from end to end: 0.5 x fails and is not read as 0.5. A value too
  // small becomes 0, while one too large fails. The complaint quotes the field without its outer
  // white space, so a single blank is quoted as nothing. One literal is split after its no-break
  // space because a hex escape takes in the hex digits that follow, here the 1 of 1.5.
  const std::vector<Row> rows = {
      {"plain", " 0.5 ", 0.5, ""},
      {"whole", "3", 3.0, ""},
      {"leading plus", "+1.25", 1.25, ""},
      {"point last", "5.", 5.0, ""},
      {"point first", ".5", 0.5, ""},
      {"exponent", "2.5E-1", 0.25, ""},
      {"exponent with plus", "1e+1", 10.0, ""},
      {"negative", "-0.5", -0.5, ""},
      {"up to the next equals sign", " 0.75 = 9", 0.75, ""},
      {"Unicode white space around",
       "\xc2\xa0"
       "1.5\xe3\x80\x80",
       1.5, ""},
      {"rounds to zero", "1e-400", 0.0, ""},
      {"smallest subnormal", "4.9e-324", 4.9e-324, ""},
      {"a zero with a huge exponent", "0e999999999999", 0.0, ""},
      {"many digits", "0.1000000000000000055511151231257827021181583404541015625", 0.1, ""},
      {"largest double", "1.7976931348623157e308", 1.7976931348623157e308, ""},
      {"tabs around", "\t0.5\t", 0.5, ""},
      {"negative, point first", "-.5", -0.5, ""},
      {"negative exponent form", " -1e5 ", -1e5, ""},
      {"Unicode white space after", "2.5\xc2\xa0", 2.5, ""},
      {"seventeen digits", "12.345678901234567", 12.345678901234567, ""},
      {"a word after blanks", "0.5 x", 0, "the time \"0.5 x\" is not a number"},
      {"letters after the digits", "1e5x", 0, "the time \"1e5x\" is not a number"},
      {"plus then minus", "+-1", 0, "the time \"+-1\" is not a number"},
      {"negative infinity", "-inf", 0, "the time \"-inf\" is not a number"},
      {"a minus alone", "-", 0, "the time \"-\" is not a number"},
      {"decimal comma", "1,5", 0, "the time \"1,5\" is not a number"},
      {"empty", " ", 0, "the time \"\" is not a number"},
      {"a point alone", ".", 0, "the time \".\" is not a number"},
      {"infinity", "inf", 0, "the time \"inf\" is not a number"},
      {"not a number", "nan", 0, "the time \"nan\" is not a number"},
      {"hex", "0x1p3", 0, "the time \"0x1p3\" is not a number"},
      {"digit groups", "1_000", 0, "the time \"1_000\" is not a number"},
      {"Arabic-Indic digits", "\xd9\xa1", 0, "the time \"\xd9\xa1\" is not a number"},
      {"exponent without digits", "1e", 0, "the time \"1e\" is not a number"},
      {"two signs", "--1", 0, "the time \"--1\" is not a number"},
      {"inner blank", "1 5", 0, "the time \"1 5\" is not a number"},
      {"past the largest double", "1e400", 0, "the time \"1e400\" is beyond the range of a double"},
      {"negative past the largest double", "-1.8e308", 0,
       "the time \"-1.8e308\" is beyond the range of a double"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    auto tiers = testing::workedExampleTiers();
    // With SC as its label the interval is the one entry of that code, so its start can be looked
    // up below.
    testing::replaceTier(tiers, testing::intervalTier("DYSF", {{row.field, "9", "SC"}}));
    const std::string text = testing::textGrid(tiers);
    const ReadResult r = readText(text);
    if (row.error.empty()) {
      ASSERT_TRUE(r.tiers) << r.log;
      // Compared exactly, without a tolerance: the reader must give the same double as the
      // compiler does for the literal. The 55-decimal expansion must come out as 0.1 itself.
      EXPECT_EQ(r.tiers->codedAs(DisfluencyCode::SC).at(0).start, row.value);
    } else {
      EXPECT_FALSE(r.tiers);
      // The needle contains the field, so the line it finds is the interval's xmin and not another
      // xmin line of the tier.
      EXPECT_EQ(r.log,
                " t.TextGrid, line " +
                    std::to_string(lineNumberOf(text, "name = \"DYSF\"", "xmin = " + row.field)) +
                    ": " + row.error + "\n");
    }
  }
}

TEST(TierReader, MalformedFilesGiveOneDiagnosticWithTheLine) {
  const std::string full = testing::textGrid(testing::workedExampleTiers());
  const auto cutAfter = [&](std::string_view needle) {
    // Keeps everything up to and including the line of the last match.
    return full.substr(0, full.find('\n', full.rfind(needle)) + 1);
  };
  // An interval with an empty label gives no unit, but its times are still converted, so the xmax
  // of x fails.
  auto unlabelledBad = testing::workedExampleTiers();
  testing::replaceTier(unlabelledBad,
                       testing::intervalTier("ASUN", {{"0", "1", "e-"}, {"1", "x", ""}}));
  const std::string unlabelled = testing::textGrid(unlabelledBad);
  // Sentences are counted by label alone, so these two times do no harm.
  auto sentBad = testing::workedExampleTiers();
  testing::replaceTier(sentBad, testing::intervalTier("SENT", {{"zz", "yy", "S"}}));
  std::string noQuote = full;
  // The 12 characters are the key, the equals sign and the label with its quotes; the quotes are
  // what the new text lacks.
  noQuote.replace(noQuote.find("text = \"e-2\""), 12, "text = e-2");

  struct Row {
    const char* why;
    std::string text;
    std::optional<std::string> log;  // nullopt: reads
  };
  // A cut item is reported at its heading, where it starts, and a bad time or label at its own
  // line. The first row cuts after the last xmax = 5.0, which leaves the second SENT interval with
  // its times but no label.
  const std::vector<Row> rows = {
      {"an interval cut short after its xmax", cutAfter("xmax = 5.0"),
       " t.TextGrid, line " +
           std::to_string(lineNumberOf(full, "name = \"SENT\"", "intervals [2]:")) +
           ": the interval of the SENT tier that starts here is cut short by the end of the "
           "file\n"},
      {"the times of an unlabelled interval are read", unlabelled,
       " t.TextGrid, line " +
           std::to_string(lineNumberOf(unlabelled, "name = \"ASUN\"", "xmax = x")) +
           ": the time \"x\" is not a number\n"},
      {"the times of the SENT tier are never read", testing::textGrid(sentBad), std::nullopt},
      {"an AS-unit label without a double quote", noQuote,
       " t.TextGrid, line " +
           std::to_string(lineNumberOf(noQuote, "name = \"ASUN\"", "text = e-2")) +
           ": the AS-unit label is not in double quotes\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const ReadResult r = readText(row.text);
    if (!row.log) {
      // An empty log is proof enough that the text was read, because readText fills it on failure.
      EXPECT_EQ(r.log, "");
      continue;
    }
    EXPECT_FALSE(r.tiers);
    EXPECT_EQ(r.log, *row.log);
  }
  // A point whose mark line is missing is cut short too.
  auto t = testing::workedExampleTiers();
  // Moves SYLL from first place to last. In the usual order the cut would also take away the tiers
  // behind it, and the log would name a missing tier instead.
  std::rotate(t.begin(), t.begin() + 1, t.end());
  const std::string text = testing::textGrid(t);
  // The text ends with the number line of the ninth point, so its mark is missing.
  const ReadResult r = readText(text.substr(0, text.find('\n', text.rfind("number = 4.75")) + 1));
  EXPECT_EQ(
      r.log,
      " t.TextGrid, line " + std::to_string(lineNumberOf(text, "name = \"SYLL\"", "points [9]:")) +
          ": the point of the SYLL tier that starts here is cut short by the end of the file\n");
}

TEST(TierReader, ADeclaredItemCountThatDisagreesFails) {
  // Praat writes a line break inside a label as it is: the items after it slip off their
  // lines and the tier would end early without a word.
  const ReadResult praat =
      readText(fixture("praat/multiline_label.TextGrid"), "multiline_label.TextGrid");
  EXPECT_FALSE(praat.tiers);
  // The complaint gives the file name without a line, since it concerns the tier as a whole.
  EXPECT_EQ(praat.log,
            " multiline_label.TextGrid: PAUS tier declares 9 intervals but 2 were read; does a "
            "label span several lines?\n");

  std::string text = testing::textGrid(testing::workedExampleTiers());
  // All nine points are intact here; the declared count alone is wrong, and that is enough to
  // fail.
  text.replace(text.find("points: size = 9"), 16, "points: size = 12");
  EXPECT_EQ(readText(text).log,
            " t.TextGrid: SYLL tier declares 12 points but 9 were read; does a label span several "
            "lines?\n");

  // A kind line without a whole count is not checked.
  for (const char* kind : {"intervals: size = many", "intervals: size = -3", "intervals:"}) {
    SCOPED_TRACE(kind);
    std::string unchecked = testing::textGrid(testing::workedExampleTiers());
    // The first tier that declares 7 intervals gets a count that is a word, negative or absent.
    // Even the negative one, which no number of items could match, passes without complaint.
    unchecked.replace(unchecked.find("intervals: size = 7"), 19, kind);
    EXPECT_EQ(readText(unchecked).log, "");
  }
}

TEST(TierReader, EncodingsAndLineEndsGiveTheSameContents) {
  const ReadResult ascii = readText(fixture("praat/small.TextGrid"));
  ASSERT_TRUE(ascii.tiers) << ascii.log;
  EXPECT_EQ(ascii.tiers->SYLL.size(), 9U);
  EXPECT_EQ(ascii.tiers->PAUS.size(), 9U);
  EXPECT_EQ(ascii.tiers->ASUN.size(), 3U);

  const std::string lf = testing::textGrid(testing::workedExampleTiers());
  // The text is ASCII, so each UTF-16 unit is the character's byte and a zero byte, with the zero
  // last in little-endian and first in big-endian. The two bytes at the start are the mark that
  // tells the orders apart.
  std::string utf16le = "\xff\xfe";
  std::string utf16be = "\xfe\xff";
  for (const char c : lf) {
    utf16le += c;
    utf16le += '\0';
    utf16be += '\0';
    utf16be += c;
  }
  std::string latin1 = lf;
  // A byte e9 followed by t is not valid UTF-8, so this text can't be taken for it. The word
  // stands behind the closing quote, outside the label.
  latin1.replace(latin1.find("text = \"S\""), 10, "text = \"S\" \xe9t\xe9");
  struct Row {
    const char* why;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {"Praat's UTF-16 big-endian", fixture("praat/utf16_labels.TextGrid")},
      {"UTF-16 little-endian", utf16le},
      {"UTF-16 big-endian", utf16be},
      {"CR LF", testing::textGrid(testing::workedExampleTiers(), "\r\n")},
      {"CR", testing::textGrid(testing::workedExampleTiers(), "\r")},
      {"UTF-8 mark", "\xef\xbb\xbf" + lf},
      {"Latin-1", latin1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const ReadResult r = readText(row.bytes);
    ASSERT_TRUE(r.tiers) << r.log;
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(r.tiers->SYLL.size(), 9U);
    EXPECT_EQ(r.tiers->ASUN.size(), 3U);
  }
  // The mark and one byte more, which is half a UTF-16 unit. The literal is split because a is a
  // hex digit and would join the escape before it. The complaint has no line number.
  const ReadResult odd = readText(std::string("\xff\xfe"
                                              "a",
                                              3),
                                  "odd.TextGrid");
  EXPECT_FALSE(odd.tiers);
  EXPECT_EQ(odd.log, " odd.TextGrid: the UTF-16 text has an odd number of bytes\n");
}

}  // namespace
}  // namespace fluency
