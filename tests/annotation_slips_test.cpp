// SPDX-License-Identifier: MIT
#include "analysis/annotation_slips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/lines.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::intervalTier;
using testing::pointTier;
using testing::replaceTier;
using testing::Tier;
using testing::workedExampleTiers;

// Checks the slips found in an annotation file by building sets of tiers in memory, writing them
// as TextGrid text and reading that text back. Most cases start from the worked example, which has
// no slips itself, and swap in one changed tier, so that what is found comes from that change. The
// tables of cases give the slips in the order expected, and the tests compare them index by index.
// A slip names a line of the text it was found in, so a test has to look that line up in the same
// text. The tests that edit the text or need the reader's items call the reader themselves.
std::vector<Tier> workedWith(Tier tier) {
  std::vector<Tier> tiers = workedExampleTiers();
  replaceTier(tiers, std::move(tier));
  return tiers;
}

/// The slips of a file made of these tiers, found as a run finds them; the file's text too.
std::vector<Slip> slipsOf(const std::vector<Tier>& tiers, std::string& text) {
  // The caller's string is filled before anything can fail, so the text is there for looking up
  // lines even when the read below gives no contents.
  text = testing::textGrid(tiers);
  TierItems items;
  MeasureDetails details;
  // The items go to findSlips whether or not the read succeeds. Without contents there is nothing
  // to measure, so both other arguments are null, and slips such as a misnamed tier can still be
  // reported from the items alone.
  const Result<TierContents> contents = readTierText(text, "t.TextGrid", &items);
  if (!contents) return findSlips(items, nullptr, nullptr);
  // This has to run before findSlips, because it is the call that fills the details handed over
  // there.
  const Result<Measures> measures = computeMeasures(*contents, &details);
  return findSlips(items, &*contents, &details);
}

// The start and label are those of the item as read back from the text: a time written "0" is
// compared as 0.0, and white space in a label such as "sounding " is kept. Kind, start and label
// are compared for each expected slip, the sentence only where one is given.
struct Expected {
  SlipKind kind;
  double start;
  std::string label;
  std::string text;  // the whole sentence; empty: not compared
};

// An empty list of slips is a check too: the case fails if anything at all is found. The order
// runs across tiers: in the PAUS case the slip for the syllables from 0.75 s stands between the
// PAUS slips at 0.5 s and 2.5 s.
struct SlipCase {
  const char* why;
  std::vector<Tier> tiers;
  std::vector<Expected> slips;  // in the order found: tier names, then by time
};

// The two ASUN cases with shifted ends lie on either side of the 50 ms limit for a straddling
// pause. The silent pause runs from 3.0 to 3.5 s: with the unit's end at 3.48 s it sticks out by
// 20 ms and is a slip, with the end at 3.44 s it sticks out by 60 ms and is none.
std::vector<SlipCase> slipCases() {
  using K = SlipKind;
  // The literals are broken after \x93, the last byte of the en dash in UTF-8, because a hex
  // escape takes in all hex digits that follow it. Joined to "3.5 s", it would read the 3 as part
  // of the escape. Keep the break when changing a time.
  return {
      {"the worked example has none", workedExampleTiers(), {}},
      {"a syllable in a silent pause; one in a filled pause is none",
       workedWith(pointTier("SYLL", {"0.25", "0.75", "2.25", "3.2"})),
       {{K::syllableOutsideSpeech, 0.25, "",
         "SYLL point 0.25 s \"\": outside every sounding, filled-pause and DM stretch; the table "
         "does not count it as spoken."},
        {K::syllableOutsideSpeech, 3.2, "", ""}}},
      {"a silent pause 20 ms past its unit's end; one 60 ms past it is none",
       workedWith(intervalTier(
           "ASUN",
           {{"0", "0.5", ""}, {"0.5", "3.48", "e-2"}, {"3.48", "4.0", "e"}, {"4.0", "5.0", "e+"}})),
       {{K::pauseStraddlesUnit, 3.0, "silent",
         "PAUS interval 3.0\xE2\x80\x93" "3.5 s \"silent\": sticks out of the AS-unit at "
         "0.5\xE2\x80\x93" "3.48 s by 20.0 ms; the table counts it between AS-units."}}},
      {"no straddle at 60 ms",
       workedWith(intervalTier(
           "ASUN",
           {{"0", "0.5", ""}, {"0.5", "3.44", "e-2"}, {"3.44", "4.0", "e"}, {"4.0", "5.0", "e+"}})),
       {}},
      {"PAUS: case, one letter, white space, an unknown word; two words and an empty one are none",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "Silent"},
                                        {"0.5", "2.0", "souding"},
                                        {"2.0", "2.5", "silent dm"},
                                        {"2.5", "3.0", "sounding "},
                                        {"3.0", "3.5", ""},
                                        {"3.5", "4.0", "noise"},
                                        {"4.0", "5.0", "sounding"}})),
       {{K::pauseWord, 0.0, "Silent",
         "PAUS interval 0.0\xE2\x80\x93" "0.5 s \"Silent\": differs from a word only by case; "
         "the table counts nothing, where \"silent\" would count a silent pause."},
        {K::pauseWord, 0.5, "souding",
         "PAUS interval 0.5\xE2\x80\x93" "2.0 s \"souding\": differs from \"sounding\" by one "
         "letter; the table counts nothing, where \"sounding\" would count a sounding stretch."},
        // Told once for the stretch that holds them, on the stretch's line.
        {K::syllableOutsideSpeech, 0.75, "souding",
         "3 SYLL points at 0.75\xE2\x80\x93" "1.5 s: outside every sounding, filled-pause and DM "
         "stretch, in the PAUS interval 0.5\xE2\x80\x93" "2.0 s \"souding\" (line 52); the table "
         "does not count them as spoken."},
        {K::whiteSpace, 2.5, "sounding ",
         "PAUS interval 2.5\xE2\x80\x93" "3.0 s \"sounding \": white space around the label; "
         "the table is not affected: it counts a sounding stretch as for \"sounding\"."},
        {K::pauseLabel, 3.5, "noise",
         "PAUS interval 3.5\xE2\x80\x93" "4.0 s \"noise\": none of sounding, silent, fp, dm; "
         "the table counts nothing."},
        {K::syllableOutsideSpeech, 3.75, "", ""}}},
      {"DYSF: case, one letter, an unknown label; RPST holds two",
       workedWith(intervalTier("DYSF", {{"0", "1.0", "rp"},
                                        {"1.0", "1.5", "RPST"},
                                        {"1.5", "4.25", "SX"},
                                        {"4.25", "4.5", "x"},
                                        {"4.5", "5.0", " SC"}})),
       {{K::disfluencyCode, 0.0, "rp",
         "DYSF interval 0.0\xE2\x80\x93" "1.0 s \"rp\": differs from a code only by case; the "
         "table counts nothing, where \"RP\" would count the code RP."},
        {K::disfluencyCode, 1.5, "SX", ""},
        {K::disfluencyLabel, 4.25, "x", ""},
        {K::whiteSpace, 4.5, " SC", ""}}},
      {"ASUN: white space loses the clauses, unusual rests, labels without e",
       workedWith(intervalTier("ASUN", {{"0", "0.5", "-2"},
                                        {"0.5", "3.25", "e+2 "},
                                        {"3.25", "4.0", "e-12"},
                                        {"4.0", "4.5", " e"},
                                        {"4.5", "5.0", "e2"}})),
       {{K::unitWithoutE, 0.0, "-2",
         "ASUN interval 0.0\xE2\x80\x93" "0.5 s \"-2\": does not begin with e or E; the table "
         "counts no AS-unit (error-free, 2 clauses), where \"e-2\" would count an AS-unit "
         "(error-free, clause flag Y, 2 clauses)."},
        {K::whiteSpace, 0.5, "e+2 ",
         "ASUN interval 0.5\xE2\x80\x93" "3.25 s \"e+2 \": white space around the label; the "
         "table counts an AS-unit (with errors, clause flag Y, no clause count), where \"e+2\" "
         "would count an AS-unit (with errors, clause flag Y, 2 clauses)."},
        {K::unitLabel, 3.25, "e-12", ""},
        {K::whiteSpace, 4.0, " e", ""},
        {K::unitLabel, 4.5, "e2", ""}}},
      {"SENT: white space, a near label, another label",
       workedWith(intervalTier("SENT", {{"0", "1", "S "}, {"1", "2", "S."}, {"2", "5", "x"}})),
       {{K::whiteSpace, 0.0, "S ",
         "SENT interval 0.0\xE2\x80\x93" "1.0 s \"S \": white space around the label; the table "
         "counts no sentence, where \"S\" would count a sentence."},
        {K::sentenceLabel, 1.0, "S.", ""},
        {K::sentenceLabel, 2.0, "x", "SENT interval 2.0\xE2\x80\x93" "5.0 s \"x\": not exactly S "
                                     "or s; the table counts no sentence."}}},
  };
}

// Slips are matched to the expected ones by position, so a change in the order of findings fails
// here even if the same slips are found.
TEST(AnnotationSlips, EachKindWithItsLineAndSentence) {
  for (const SlipCase& c : slipCases()) {
    SCOPED_TRACE(c.why);
    std::string text;
    const std::vector<Slip> slips = slipsOf(c.tiers, text);
    const Lines lines = splitLines(text);
    // This stops the test on a difference in count, since the loop below indexes the expected list
    // with the positions of the found one and would run past its end if more were found.
    ASSERT_EQ(slips.size(), c.slips.size());
    for (std::size_t i = 0; i < slips.size(); ++i) {
      SCOPED_TRACE(i);
      const Slip& got = slips[i];
      EXPECT_EQ(got.kind, c.slips[i].kind);
      EXPECT_EQ(got.start, c.slips[i].start);
      EXPECT_EQ(got.label, c.slips[i].label);
      if (!c.slips[i].text.empty()) {
        EXPECT_EQ(got.text, c.slips[i].text);
      }
      // The line is the item's header; its label stands on the item's text or mark line.
      ASSERT_GE(got.line, 1u);
      // Lines count from 1, so the header is at index line - 1 and an interval's text three
      // further on, at index line + 2. A point's mark is one line nearer, so this bound covers
      // both.
      ASSERT_LT(got.line + 2, lines.size());
      const std::string_view header = lines[got.line - 1];
      // Only slips whose line is an item's header fit this test. Slips about a whole tier name the
      // tier's name line instead and are checked with the structure cases.
      const bool point = header.find("points [") != std::string_view::npos;
      EXPECT_TRUE(point || header.find("intervals [") != std::string_view::npos) << header;
      const std::string_view labelLine = lines[got.line - 1 + (point ? 2 : 3)];
      EXPECT_NE(labelLine.find("\"" + got.label + "\""), std::string_view::npos) << labelLine;
    }
  }
}

/// A case of the kinds that concern times, tiers and characters: the slips found, each with
/// the line it names (checked to hold `lineHolds`) and its whole sentence.
struct StructureCase {
  const char* why;
  std::vector<Tier> tiers;
  // The place is given by what its line holds, such as "intervals [3]", with items counted from 1
  // as in the file. That text could stand in several tiers, so it is the sentence, compared whole,
  // that tells which tier is meant.
  struct Found {
    SlipKind kind;
    std::string lineHolds;  // what the line the slip names holds
    std::string text;
  };
  // Where two slips concern the same item, their order counts as well: for the SYLL point at 5.5
  // s, lying after the tier's end comes before lying outside speech.
  std::vector<Found> slips;  // in the order found
};

std::vector<StructureCase> structureCases() {
  using K = SlipKind;
  // The en dash as a string of its own: joined with +, it can stand before a digit without the
  // digit being read into the hex escape.
  const std::string to = "\xE2\x80\x93";
  std::vector<Tier> doubled = workedExampleTiers();
  // Appended rather than replaced, so that the file holds two PAUS tiers and the added one comes
  // last. The reader takes the first, and the one slip expected is on the name line of the second.
  doubled.push_back(intervalTier("PAUS", {{"0", "5", "sounding"}}));
  std::vector<Tier> unlabelled = workedExampleTiers();
  // With no PAUS label, all nine syllables lie outside speech, yet only the tier is reported. A
  // slip per syllable would fail the count.
  replaceTier(unlabelled, intervalTier("PAUS", {{"0", "2.5", ""}, {"2.5", "5", ""}}));
  std::vector<Tier> otherScheme = workedExampleTiers();
  // Three intervals with two different labels: the expected sentence counts all three intervals
  // but quotes "speech" once.
  replaceTier(otherScheme,
              intervalTier("PAUS", {{"0", "2.5", "speech"}, {"2.5", "4", "pause"},
                                    {"4", "5", "speech"}}));
  // The amounts follow from the times in each case: an interval from 2.5 to 2.0 s counts as -0.5
  // s, an end at 2.3 s after a start at 2.0 s overlaps by 0.3 s, and a gap from 0.8 to 1.6 s holds
  // the syllables at 1.0 and 1.5 s. An interval of length 0 is of kind zeroLength when it has a
  // label and endNotAfterStart when it is empty.
  return {
      {"a PAUS interval whose start is after its end",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "silent"},
                                        {"0.5", "2.0", "sounding"},
                                        {"2.5", "2.0", "fp"},
                                        {"2.5", "5.0", "sounding"}})),
       // The filled pause covers nothing: its syllable is outside speech.
       {{K::syllableOutsideSpeech, "points [4]",
         "SYLL point 2.25 s \"\": outside every sounding, filled-pause and DM stretch; the table "
         "does not count it as spoken."},
        {K::endNotAfterStart, "intervals [3]",
         "PAUS interval 2.5" + to + "2.0 s \"fp\": ends before it starts; the table counts a "
         "filled pause of -0.5 s."}}},
      {"a labelled interval of length 0, and an empty one",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "silent"},
                                        {"0.5", "0.5", "silent"},
                                        {"0.5", "2.0", "sounding"},
                                        {"2.0", "2.0", ""},
                                        {"2.0", "5.0", "sounding"}})),
       {{K::zeroLength, "intervals [2]",
         "PAUS interval 0.5" + to + "0.5 s \"silent\": has length 0; the table counts a silent "
         "pause of 0.0 s."},
        {K::endNotAfterStart, "intervals [4]",
         "PAUS interval 2.0" + to + "2.0 s \"\": has length 0; the table counts nothing for it."}}},
      {"the last PAUS interval ends past the file's end",
       workedWith(intervalTier("PAUS", {{"0", "4.9", "sounding"}, {"4.9", "6.5", "silent"}})),
       {{K::outsideTimeRange, "intervals [2]",
         "PAUS interval 4.9" + to + "6.5 s \"silent\": ends 1.5 s after the tier's end (5.0 s); "
         "the table takes the total response time from its end, 6.5 s."}}},
      {"two PAUS intervals overlap by 0.3 s",
       workedWith(intervalTier("PAUS", {{"0", "2.3", "sounding"},
                                        {"2.0", "3.0", "fp"},
                                        {"3.0", "5.0", "sounding"}})),
       {{K::overlap, "intervals [2]",
         "PAUS interval 2.0" + to + "3.0 s \"fp\": overlaps the interval 0.0" + to +
             "2.3 s \"sounding\" (line 48) by 0.3 s; the table counts those 0.3 s twice: as a "
             "sounding stretch and as a filled pause."}}},
      {"a gap between AS-units",
       workedWith(intervalTier("ASUN", {{"0", "0.5", ""}, {"0.5", "3.25", "e-2"},
                                        {"3.5", "5.0", "e"}})),
       {{K::gap, "intervals [3]",
         "ASUN interval 3.5" + to + "5.0 s \"e\": starts 0.25 s after the end of the interval "
         "0.5" + to + "3.25 s \"e-2\" (line 86); those 0.25 s lie in no AS-unit, and the table "
         "counts a pause there as between AS-units."}}},
      {"the last two PAUS intervals swapped in the file",
       workedWith(intervalTier("PAUS", {{"0", "2.0", "sounding"},
                                        {"3.0", "5.0", "sounding"},
                                        {"2.0", "3.0", "fp"}})),
       {{K::outOfOrder, "intervals [3]",
         "PAUS interval 2.0" + to + "3.0 s \"fp\": comes after the interval at 3.0" + to +
             "5.0 s (line 52) in the file but starts before it; the table takes the total "
             "response time from the last PAUS interval in the file, 3.0 s, not from the latest "
             "end, 5.0 s."}}},
      {"SYLL points out of order and at one time",
       workedWith(pointTier("SYLL", {"0.75", "1.5", "1.0", "2.75", "2.75"})),
       {{K::outOfOrder, "points [3]",
         "SYLL point 1.0 s \"\": comes after the point at 1.5 s (line 18) in the file but lies "
         "before it; the table does not depend on the order and is not affected."},
        {K::sameTime, "points [5]",
         "2 SYLL points at 2.75 s (lines 24 and 27); the table counts 2 syllables there."}}},
      {"a SYLL point after the file's end",
       workedWith(pointTier("SYLL", {"0.75", "5.5"})),
       {{K::outsideTimeRange, "points [2]",
         "SYLL point 5.5 s \"\": lies 0.5 s after the tier's end (5.0 s); the table counts a "
         "syllable there, as written."},
        {K::syllableOutsideSpeech, "points [2]",
         "SYLL point 5.5 s \"\": outside every sounding, filled-pause and DM stretch; the table "
         "does not count it as spoken."}}},
      {"a gap between PAUS intervals: the syllables in it are told with it",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "silent"}, {"0.5", "0.8", "sounding"},
                                        {"1.6", "5.0", "sounding"}})),
       {{K::gap, "intervals [3]",
         "PAUS interval 1.6" + to + "5.0 s \"sounding\": starts 0.8 s after the end of the "
         "interval 0.5" + to + "0.8 s \"sounding\" (line 52); the table counts those 0.8 s as "
         "neither speech nor pause, and the 2 SYLL points in them as not spoken."}}},
      {"a PAUS word inside a longer word; two words apart are none",
       workedWith(intervalTier("PAUS", {{"0", "0.5", "admin"},
                                        {"0.5", "2.0", "sounding?"},
                                        {"2.0", "2.5", "silent dm"},
                                        {"2.5", "5.0", "sounding"}})),
       {{K::wordInsideLabel, "intervals [1]",
         "PAUS interval 0.0" + to + "0.5 s \"admin\": holds \"dm\" inside a longer word; the "
         "table counts a DM stretch."},
        {K::wordInsideLabel, "intervals [2]",
         "PAUS interval 0.5" + to + "2.0 s \"sounding?\": holds \"sounding\" inside a longer "
         "word; the table counts a sounding stretch."}}},
      {"a DYSF code inside a word; codes one after another are none",
       workedWith(intervalTier("DYSF", {{"0", "1.0", "STOP"}, {"1.0", "5.0", "RPST"}})),
       {{K::wordInsideLabel, "intervals [1]",
         "DYSF interval 0.0" + to + "1.0 s \"STOP\": holds \"ST\" inside a longer word; the "
         "table counts the code ST."}}},
      {"a tab inside a label, on every tier that reads labels",
       workedWith(intervalTier("SENT", {{"0", "3.25", "S\tx"}, {"3.25", "5.0", "s"}})),
       {{K::controlCharacter, "intervals [1]",
         "SENT interval 0.0" + to + "3.25 s \"S\\tx\": holds a tab; the table counts no "
         "sentence."}}},
      {"a second tier named PAUS",
       doubled,
       {{K::duplicateTier, "name = \"PAUS\"",
         "tier \"PAUS\": a second tier of that name; the table reads the first one, at line 44, "
         "and ignores this one."}}},
      {"a PAUS tier without labels: one slip, none per syllable",
       unlabelled,
       {{K::unlabelledTier, "name = \"PAUS\"",
         "tier \"PAUS\": none of its 2 intervals holds sounding, silent, fp or dm (all are "
         "empty); the table counts no speech and no pause, and no syllable as spoken."}}},
      {"a PAUS tier in another scheme: one slip, not one per label",
       otherScheme,
       {{K::unlabelledTier, "name = \"PAUS\"",
         "tier \"PAUS\": none of its 3 intervals holds sounding, silent, fp or dm (labels such "
         "as \"speech\", \"pause\"); the table counts no speech and no pause, and no syllable "
         "as spoken."}}},
      {"syllables outside speech, told once per stretch",
       workedWith(intervalTier("PAUS", {{"0", "2.0", "silent"}, {"2.0", "5.0", "sounding"}})),
       {{K::syllableOutsideSpeech, "intervals [1]",
         "3 SYLL points at 0.75" + to + "1.5 s: outside every sounding, filled-pause and DM "
         "stretch, in the PAUS interval 0.0" + to + "2.0 s \"silent\" (line 48); the table does "
         "not count them as spoken."}}},
  };
}

TEST(AnnotationSlips, TimesTiersAndCharactersWithTheirLineAndWhatTheTableCounts) {
  for (const StructureCase& c : structureCases()) {
    SCOPED_TRACE(c.why);
    std::string text;
    const std::vector<Slip> slips = slipsOf(c.tiers, text);
    const Lines lines = splitLines(text);
    // The case ends here if the counts differ, before the expected list is indexed by the position
    // of a found slip.
    ASSERT_EQ(slips.size(), c.slips.size());
    for (std::size_t i = 0; i < slips.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(slips[i].kind, c.slips[i].kind);
      EXPECT_EQ(slips[i].text, c.slips[i].text);
      // Checked before the subtraction below, where a line of 0 would wrap round to a huge index.
      ASSERT_GE(slips[i].line, 1u);
      // The last line of the text is allowed here, as only the named line itself is read and not
      // the label lines after it.
      ASSERT_LE(slips[i].line, lines.size());
      EXPECT_NE(lines[slips[i].line - 1].find(c.slips[i].lineHolds), std::string_view::npos)
          << lines[slips[i].line - 1];
    }
  }
}

TEST(AnnotationSlips, TheFileAndTierRangesComeFromTheFile) {
  // The text is edited after it is written, which slipsOf gives no chance to do, so this test
  // calls the reader itself. The search finds the first "xmax = 5 ", which is the file's own, as
  // the header comes before the tiers. Old and new text are both 9 characters long, so nothing
  // else moves.
  std::string text = testing::textGrid(workedExampleTiers());
  // The file ends at 4 s, its PAUS tier at 5 s: the last PAUS interval ends after the file.
  text.replace(text.find("xmax = 5 "), 9, "xmax = 4 ");
  TierItems items;
  const Result<TierContents> tiers = readTierText(text, "t.TextGrid", &items);
  ASSERT_TRUE(tiers);
  ASSERT_TRUE(items.fileRange.has_value());
  EXPECT_EQ(items.fileRange->end, 4.0);
  // Index 1 is the PAUS tier, whose own end was not edited. The two ranges must differ here, or
  // the test could not tell which of them a slip is measured against.
  ASSERT_TRUE(items.tierRanges[1].has_value());
  EXPECT_EQ(items.tierRanges[1]->end, 5.0);
  // Null details are accepted: this finding needs only the items and their ranges, and no measures
  // are computed.
  const std::vector<Slip> slips = findSlips(items, &*tiers, nullptr);
  // Looked up by kind and tier rather than by position, because other tiers also reach past the
  // shortened file and may have slips of the same kind.
  const auto late = std::find_if(slips.begin(), slips.end(), [](const Slip& s) {
    return s.kind == SlipKind::outsideTimeRange && s.tier == "PAUS";
  });
  ASSERT_NE(late, slips.end());
  // The interval ends at 5.0 s and the file at 4.0 s, which gives 1.0 s. It does not pass its own
  // tier's end, so the sentence has to name the file's.
  EXPECT_NE(late->text.find("ends 1.0 s after the file's end (4.0 s)"), std::string::npos)
      << late->text;
}

TEST(AnnotationSlips, TierNamesThatDifferByCaseOrWhiteSpaceAreNamed) {
  struct Row {
    const char* name;   // the PAUS tier's name in the file
    bool slip;
  };
  // A name counts as a near miss when only case, white space or both differ, as in " paus".
  // "PAUS2" has a further character and is a different name, so it gets no such slip.
  for (const Row& row : std::vector<Row>{{"Paus", true}, {"PAUS ", true}, {" paus", true},
                                         {"PAUS2", false}, {"PAUS", false}}) {
    SCOPED_TRACE(row.name);
    std::vector<Tier> tiers = workedExampleTiers();
    tiers[1].name = row.name;
    std::string text;
    const std::vector<Slip> slips = slipsOf(tiers, text);
    if (!row.slip) {
      // Only the kind tierName is ruled out; slips of other kinds would not fail these rows.
      EXPECT_TRUE(std::none_of(slips.begin(), slips.end(),
                               [](const Slip& s) { return s.kind == SlipKind::tierName; }));
      continue;
    }
    ASSERT_FALSE(slips.empty());
    // A slip about a tier's name comes before those about items, so it is expected at the front of
    // the list. Its tier is the name that was looked for, its label the name as the file has it.
    EXPECT_EQ(slips[0].kind, SlipKind::tierName);
    EXPECT_EQ(slips[0].tier, "PAUS");
    EXPECT_EQ(slips[0].label, row.name);
    EXPECT_EQ(slips[0].text, "tier \"" + std::string(row.name) +
                                 "\": differs from PAUS only by case or white space; the table "
                                 "finds no PAUS tier, and the file cannot be analysed.");
    const Lines lines = splitLines(text);
    // The closing quotation mark is part of the search, so for "PAUS " the blank at the end must
    // be on the line too.
    EXPECT_NE(lines[slips[0].line - 1].find("name = \"" + std::string(row.name) + "\""),
              std::string_view::npos);
  }
}

TEST(AnnotationSlips, EveryKindIsDescribed) {
  for (std::size_t i = 0; i < kSlipKinds.size(); ++i) {
    const SlipKindInfo& info = kSlipKinds[i];
    // The table is in the enum's order: counts are kept by kind.
    EXPECT_EQ(static_cast<std::size_t>(info.kind), i);
    // The addresses are compared, not the contents: slipKindInfo has to return a reference to the
    // table's own entry, and a lookup that landed on another entry would fail.
    EXPECT_EQ(&slipKindInfo(info.kind), &info);
    EXPECT_FALSE(info.name.empty());
    EXPECT_FALSE(info.example.empty());
    EXPECT_FALSE(info.advice.empty());
  }
}

TEST(AnnotationSlips, TheTimelineSaysWhatLooksWrongAndWhatTheTableMakesOfIt) {
  struct Row {
    SlipKind kind;
    std::string mark;  // empty: the timeline marks no item with this kind
  };
  // The marks are short forms for single items. A misnamed tier belongs to no item, and white
  // space around a label gets no mark either, though both are reported as slips.
  const std::vector<Row> rows = {
      {SlipKind::pauseLabel, "none of sounding, silent, fp, dm: not counted"},
      {SlipKind::disfluencyLabel, "none of SC, RP, RF, ST: not counted"},
      {SlipKind::unitWithoutE, "does not begin with e or E: not an AS-unit"},
      {SlipKind::syllableOutsideSpeech, "outside every sounding, filled-pause and DM stretch"},
      {SlipKind::pauseStraddlesUnit, "sticks out of an AS-unit by less than 50 ms"},
      {SlipKind::whiteSpace, ""},
      {SlipKind::tierName, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(slipKindInfo(row.kind).name);
    EXPECT_EQ(slipMark(row.kind), row.mark);
  }
}

// The items the timeline marks, by tier, item index and kind: each kind that has a mark, and
// only the items that the table counts otherwise than meant. A label without a word differs
// from a near miss ("Silent"), which the timeline marks with the same kind; an empty label is
// not marked.
TEST(AnnotationSlips, TheTimelineMarksEachItemByItsIndexAndKind) {
  // Only the syllable at 0.25 s falls in the silent pause from 0 to 0.5 s. The other two lie in
  // the sounding stretch up to 2.0 s, so index 0 is the one SYLL item marked.
  std::vector<Tier> tiers = workedWith(pointTier("SYLL", {"0.25", "0.75", "1.2"}));
  replaceTier(tiers, intervalTier("PAUS", {{"0", "0.5", "silent"},
                                           {"0.5", "2.0", "sounding"},
                                           {"2.0", "2.5", "noise"},
                                           {"2.5", "3.0", "Silent"},
                                           {"3.0", "3.5", "silent"},
                                           {"3.5", "5.0", "sounding"}}));
  // The first unit's end at 3.48 s is what makes the silent pause from 3.0 to 3.5 s, PAUS item 4,
  // stick out by 20 ms. The two tiers have to be changed together to keep that mark.
  replaceTier(tiers, intervalTier("ASUN", {{"0", "0.5", ""},
                                           {"0.5", "3.48", "e-2"},
                                           {"3.48", "4.0", "x-1"},
                                           {"4.0", "5.0", "e+"}}));
  replaceTier(tiers,
              intervalTier("DYSF", {{"0", "1.0", ""}, {"1.0", "1.5", "xx"}, {"1.5", "5.0", "RP"}}));
  const std::string text = testing::textGrid(tiers);
  TierItems items;
  MeasureDetails details;
  const Result<TierContents> contents = readTierText(text, "t.TextGrid", &items);
  ASSERT_TRUE(contents);
  ASSERT_TRUE(computeMeasures(*contents, &details));
  const std::vector<Slip> slips = findSlips(items, &*contents, &details);
  using T = AnnotationTier;
  using K = SlipKind;
  // Item indices count from 0 here, whereas the file's "intervals [3]" counts from 1, so "noise"
  // is item 2. The marks are grouped by tier and rise by index within each, which is not the time
  // order of the slips.
  EXPECT_EQ(timelineMarks(items, details, slips),
            std::vector<SlipMark>({{T::SYLL, 0, K::syllableOutsideSpeech},
                                   {T::PAUS, 2, K::pauseLabel},
                                   {T::PAUS, 3, K::pauseLabel},
                                   {T::PAUS, 4, K::pauseStraddlesUnit},
                                   {T::ASUN, 2, K::unitWithoutE},
                                   {T::DYSF, 1, K::disfluencyLabel}}));
  // Every slip about an item knows the item's place in its tier.
  for (const Slip& slip : slips) {
    SCOPED_TRACE(slip.text);
    ASSERT_NE(slip.item, kNoItem);
    // A slip holds its tier as a name, so the table is used to get from the name to the enum value
    // that picks the tier's list of items.
    const TierInfo& tier = *std::find_if(kTierTable.begin(), kTierTable.end(),
                                         [&](const TierInfo& t) { return t.name == slip.tier; });
    const std::vector<LabelledItem>& list = items.of(tier.tier);
    ASSERT_LT(slip.item, list.size());
    EXPECT_EQ(list[slip.item].line, slip.line);
  }
}

}  // namespace
}  // namespace fluency

namespace fluency {
namespace {

// A label of any length is quoted in a finding by its first 200 bytes, cut before a character
// that would pass them, and its whole length.
TEST(AnnotationSlips, LongLabelsAreQuotedCut) {
  // 199 bytes of ASCII, then two-byte characters: the cut falls before the one at 199.
  const std::string label = "S" + std::string(198, 'x') + "\xC3\xA9\xC3\xA9" + std::string(100, 'y');
  // The first 199 bytes are one-byte characters. The next character takes two bytes and would end
  // at byte 201, past the limit of 200, so the quote stops at 199 and does not split it.
  const std::string cutLabel = "S" + std::string(198, 'x');
  std::vector<Tier> tiers = workedExampleTiers();
  for (Tier& tier : tiers) {
    // The label begins with S but is not exactly S or s, so the sentence tier yields a slip that
    // quotes it.
    if (tier.name == "SENT") tier.intervals.front().label = label;
  }
  std::string text;
  const std::vector<Slip> slips = slipsOf(tiers, text);
  // Without this check the loop would pass with no slips at all, having tested nothing.
  ASSERT_FALSE(slips.empty());
  for (const Slip& slip : slips) {
    SCOPED_TRACE(slip.text);
    EXPECT_LT(slip.text.size(), 500u);
    // The quote ends in an ellipsis, written as its three UTF-8 bytes, and the size given is that
    // of the whole label: 1 + 198 + 4 + 100 = 303 bytes. Bytes are counted, not characters, so
    // each of the two accented letters adds 2.
    EXPECT_NE(slip.text.find("\"" + cutLabel + "\xE2\x80\xA6\" (" +
                             std::to_string(label.size()) + " bytes in all)"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace fluency
