// SPDX-License-Identifier: MIT
// talvex-cli --agreement: its exit statuses, its summary, and the files it will not replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;

// Arguments go into the shell command as they stand, so callers quote paths themselves. Standard
// error is dropped, which lets a test compare the output exactly; a test that needs an error
// message has to call runCommand itself.
testing::CommandResult agreement(const std::string& arguments) {
  return testing::runCommand(testing::shellQuoted(TALVEX_CLI) + " " + arguments + " 2>/dev/null");
}

std::string quoted(const std::filesystem::path& path) {
  return testing::shellQuoted(path.string());
}

/// A table's text with Windows line ends made plain ones.
std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

/// Folders A and B under one temporary folder, each holding the worked example as w.TextGrid.
struct TwoFolders {
  // The root must stay declared before a and b: members are initialised in order of declaration,
  // and both paths are built from root.path().
  TempFolder root;
  std::filesystem::path a = root.path() / "A";
  std::filesystem::path b = root.path() / "B";
  TwoFolders() {
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    const std::string worked = testing::textGrid(testing::workedExampleTiers());
    // Both folders get the same bytes, so a comparison of them has no disagreement: every F1 and
    // kappa expected below is 1.0.
    put(a / "w.TextGrid", worked);
    put(b / "w.TextGrid", worked);
  }
  // Replaces a file that is already there. Binary mode keeps the bytes as given, so a "\r\n" in a
  // table stays one on every system. The file's folder must exist beforehand.
  static void put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The order matters: the first folder is reported as A and the second as B.
  std::string folders() const { return quoted(a) + " " + quoted(b); }
};

TEST(AgreementCli, WritesBothTablesAndASummary) {
  TwoFolders two;
  const std::filesystem::path out = two.root.path() / "agreement.csv";
  const testing::CommandResult run = agreement("--agreement " + quoted(out) + " " + two.folders());
  EXPECT_EQ(run.status, 0);
  // The whole output is compared, so the order in which the six files are named is checked too.
  // One pair gives no spread between pairs, hence an ICC for 0 of the 64 measures.
  EXPECT_EQ(run.output,
            "Compared 1 pairs of files.\n"
            "ICC(A,1) defined for 0 of 64 measures.\n"
            "Pooled: SYLL F1 1.0, PAUS kappa 1.0 (percent agreement 100.0), ASUN boundary F1 "
            "1.0, DYSF kappa 1.0 (percent agreement 100.0), SENT boundary F1 1.0.\n"
            "Wrote " +
                out.string() + ", " + (two.root.path() / "agreement-tiers.csv").string() +
                ", " + (two.root.path() / "agreement-settings.csv").string() + ", " +
                (two.root.path() / "agreement-confusion.csv").string() + ", " +
                (two.root.path() / "agreement-categories.csv").string() + " and " +
                (two.root.path() / "agreement-bootstrap.csv").string() + ".\n");
  // The categories of A against B's, each pair of categories a row, and each category's kappa.
  const std::string confusion =
      withoutCarriageReturns(TempFolder::readFile(two.root.path() / "agreement-confusion.csv"));
  // This pattern runs across a line end, which is why the carriage returns were taken out first.
  EXPECT_TRUE(confusion.starts_with("folders,tier,category A,category B,samples\n"
                                    "A-B,PAUS,sounding,sounding,"))
      << confusion;
  EXPECT_NE(confusion.find("\nA-B,DYSF,none,none,"), std::string::npos);
  const std::string categories =
      withoutCarriageReturns(TempFolder::readFile(two.root.path() / "agreement-categories.csv"));
  EXPECT_NE(categories.find("\nA-B,PAUS,silent,"), std::string::npos) << categories;
  // Read with its line ends as written: the patterns sought in it and in the tier table stop short
  // of a line's end, so a carriage return there does not matter. In the row of measure 64, N is 1,
  // none is left out, both means are 0.5 and the difference is 0.0; the limits, r and the ICC need
  // more than one pair and are N/A.
  const std::string table = TempFolder::readFile(out);
  EXPECT_TRUE(table.starts_with("measure,N,pairs left out (N/A),"));
  EXPECT_NE(table.find("\"ICC(A,1)\""), std::string::npos);
  // Its columns as they always were, then the new ones.
  EXPECT_NE(table.find("\n64. DM time,1,0,0.5,0.5,0.0,N/A,N/A,0.0,N/A,N/A,N/A,N/A,"),
            std::string::npos);
  const std::string tiers = TempFolder::readFile(two.root.path() / "agreement-tiers.csv");
  // The name's cell is CSV for ="w", a formula that makes a spreadsheet keep the name as text.
  // After it come 9 syllables matched, 0 in A only, 0 in B only, F1 1.0, offset 0.0 and 500
  // samples.
  EXPECT_NE(tiers.find("\n\"=\"\"w\"\"\",9,0,0,1.0,0.0,500,"), std::string::npos) << tiers;
  // With a single pair, the pooled row must repeat that pair's figures.
  EXPECT_NE(tiers.find("\nall pairs,9,0,0,1.0,0.0,500,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,"
                       "500,100.0,1.0,1.0,500,100.0,1.0,1.0,"),
            std::string::npos)
      << tiers;

  // A second run replaces the tables it wrote.
  EXPECT_EQ(agreement("--agreement=" + quoted(out) + " --tolerance 0.02 --step=0.1 --jobs 2 " +
                      two.folders())
                .status,
            0);
  // The sample count shows that --step took effect: 500 samples at the default 0.01 s cover 5 s,
  // and a step of 0.1 s leaves 50. The 9 syllables and 3 units are matched, not sampled, and stay
  // as they were.
  EXPECT_NE(TempFolder::readFile(two.root.path() / "agreement-tiers.csv")
                .find("\nall pairs,9,0,0,1.0,0.0,50,100.0,1.0,1.0,1.0,3,100.0,1.0,100.0,"
                      "50,100.0,1.0,1.0,"),
            std::string::npos);
  const std::string settings =
      withoutCarriageReturns(TempFolder::readFile(two.root.path() / "agreement-settings.csv"));
  // The tolerance is the one given on the command line; the bootstrap's rounds and seed were not
  // given, so the next check pins their defaults, 1000 and 1.
  EXPECT_NE(settings.find("\nsetting,tolerance (s),0.02\n"), std::string::npos);
  EXPECT_NE(settings.find("\nsetting,bootstrap rounds,1000\nsetting,bootstrap seed,1\n"),
            std::string::npos)
      << settings;
}

// Status 0 means everything was compared, 1 that a file was left out or failed, and 2 that the
// arguments were refused before a table was written.
TEST(AgreementCli, ExitStatuses) {
  struct Row {
    const char* why;
    // The function may change the folders before it returns the arguments. It gets the row's own
    // TwoFolders, so a file it adds or removes does not reach the next row.
    std::function<std::string(TwoFolders&)> arguments;  // after --agreement OUT
    int status;
  };
  // Each row with status 2 should have just one thing wrong, or it would not show what was
  // refused. For example, --summary 65 comes with two good folders and asks for one measure past
  // the 64 there are.
  const Row rows[] = {
      {"a file in one folder only",
       [](TwoFolders& two) {
         // The file has no partner in A, so it is left out, while w.TextGrid is still compared and
         // the table written.
         TwoFolders::put(two.b / "extra.TextGrid", "x");
         return two.folders();
       },
       1},
      {"a file that fails",
       [](TwoFolders& two) {
         // Here the names do pair up, but neither file is a TextGrid, so the failure comes from
         // reading them and not from pairing.
         TwoFolders::put(two.a / "bad.TextGrid", "x");
         TwoFolders::put(two.b / "bad.TextGrid", "x");
         return two.folders();
       },
       1},
      {"no pair at all",
       [](TwoFolders& two) {
         // B's w.TextGrid is left without a partner. Even with nothing to compare, the status is 1
         // and not 2, and the table is written.
         std::filesystem::remove(two.a / "w.TextGrid");
         return two.folders();
       },
       1},
      {"one folder", [](TwoFolders& two) { return quoted(two.a); }, 2},
      {"three folders", [](TwoFolders& two) { return two.folders() + " " + quoted(two.a); }, 0},
      {"twenty-seven folders",
       [](TwoFolders& two) {
         // The same good folder is named 27 times, so only the number of folders can be at fault:
         // the row before shows that naming a folder twice is accepted.
         std::string folders;
         for (int i = 0; i < 27; ++i) {
           folders += ' ';
           folders += quoted(two.a);
         }
         return folders;
       },
       2},
      {"both a pairing table and a suffix",
       [](TwoFolders& two) { return "--pair p.csv --suffix _B " + two.folders(); }, 2},
      {"a summary of no measure",
       [](TwoFolders& two) { return "--summary 65 " + two.folders(); }, 2},
      {"a bootstrap of no number",
       [](TwoFolders& two) { return "--bootstrap many " + two.folders(); }, 2},
      {"a seed below 0", [](TwoFolders& two) { return "--seed -1 " + two.folders(); }, 2},
      {"an ICC form that is none", [](TwoFolders& two) { return "--icc 2,1 " + two.folders(); },
       2},
      {"a folder that does not exist",
       [](TwoFolders& two) { return quoted(two.a) + " " + quoted(two.root.path() / "C"); }, 2},
      {"a tolerance that is no number",
       [](TwoFolders& two) { return "--tolerance 5ms " + two.folders(); }, 2},
      {"a step of 0", [](TwoFolders& two) { return "--step 0 " + two.folders(); }, 2},
      {"an unknown option", [](TwoFolders& two) { return "--check " + two.folders(); }, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TwoFolders two;
    const std::filesystem::path out = two.root.path() / "out.csv";
    // The row's function runs while the command text is being put together, so its changes to the
    // folders are in place before the program starts.
    EXPECT_EQ(agreement("--agreement " + quoted(out) + " " + row.arguments(two)).status,
              row.status);
    // This ties the file to the status: a table must exist after 0 and 1, and must not after 2.
    EXPECT_EQ(std::filesystem::exists(out), row.status != 2);
  }
}

TEST(AgreementCli, PairsBySuffixOrTableAndWritesWhatItLeftOut) {
  TwoFolders two;
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  const std::filesystem::path c = two.root.path() / "C";
  std::filesystem::create_directories(c);
  // The three folders now differ on purpose: A holds w, s150 and lone, B holds w and s150_B, and C
  // holds only w_B.
  TwoFolders::put(c / "w_B.TextGrid", worked);
  TwoFolders::put(two.b / "s150_B.TextGrid", worked);
  TwoFolders::put(two.a / "s150.TextGrid", worked);
  TwoFolders::put(two.a / "lone.TextGrid", worked);
  const std::filesystem::path out = two.root.path() / "out.csv";
  const std::string folders = two.folders() + " " + quoted(c);

  // By name alone, s150 and w_B find no partner.
  EXPECT_EQ(agreement("--agreement " + quoted(out) + " " + folders).status, 1);
  // With the suffix, w_B.TextGrid of C is w.TextGrid, and s150_B.TextGrid of B is s150.
  const testing::CommandResult bySuffix =
      agreement("--agreement " + quoted(out) + " --suffix _B " + folders);
  // Still 1, although the suffix finds more partners: lone is in A alone, and s150 is missing from
  // C.
  EXPECT_EQ(bySuffix.status, 1);
  const std::string settings = withoutCarriageReturns(TempFolder::readFile(two.root.path() / "out-settings.csv"));
  EXPECT_NE(settings.find("\nsetting,pairing,\"by name, suffix _B stripped\"\n"),
            std::string::npos)
      << settings;
  // The reason lists every folder that lacks the file. With two folders it contains a comma and is
  // quoted as a CSV field; "not in C" needs no quotes.
  EXPECT_NE(settings.find("\nleft out,lone.TextGrid,\"not in B, C\"\n"), std::string::npos);
  EXPECT_NE(settings.find("\nleft out,s150.TextGrid,not in C\n"), std::string::npos);
  // With the suffix stripped, w is found in all three folders, so its name must not appear among
  // the files left out.
  EXPECT_EQ(settings.find("w.TextGrid"), std::string::npos) << settings;
  // Each pair of folders has its rows; A-B pairs s150 with s150_B.
  const std::string pairs = withoutCarriageReturns(TempFolder::readFile(two.root.path() / "out-pairs-tiers.csv"));
  // A response missing from one folder still counts for the pairs of folders that have it: s150 is
  // left out for want of C, yet has its row under A-B, named without the suffix.
  EXPECT_NE(pairs.find("\nA-B,\"=\"\"s150\"\"\",9,0,0,"), std::string::npos) << pairs;
  EXPECT_NE(pairs.find("\nB-C,\"=\"\"w\"\"\",9,0,0,"), std::string::npos) << pairs;

  // A pairing table names the files itself; a file it does not name is listed.
  const std::filesystem::path table = two.root.path() / "pairs.csv";
  // The columns follow the order of the folders. The first line names no files, the line ends are
  // mixed, and the empty third cell of the s150 line says that C has no such file.
  TwoFolders::put(table,
                  "first,second,third\r\nw.TextGrid,w.TextGrid,w_B.TextGrid\n"
                  "s150.TextGrid,s150_B.TextGrid,\n");
  EXPECT_EQ(agreement("--agreement " + quoted(out) + " --pair " + quoted(table) + " " + folders)
                .status,
            1);
  const std::string listed = withoutCarriageReturns(TempFolder::readFile(two.root.path() / "out-settings.csv"));
  EXPECT_NE(listed.find("\nleft out,lone.TextGrid,\"in A, not in the pairing table\"\n"),
            std::string::npos)
      << listed;
  // Only w has a file in all three columns; s150 is paired between A and B alone and is not
  // counted here.
  EXPECT_NE(listed.find("\nsetting,responses compared in every folder,1\n"),
            std::string::npos);
  // This replaces the table by one with two columns for three folders, which is refused as a whole
  // with status 2 and not treated as a file left out.
  TwoFolders::put(table, "w.TextGrid,w.TextGrid\n");
  EXPECT_EQ(agreement("--agreement " + quoted(out) + " --pair " + quoted(table) + " " + folders)
                .status,
            2);
}

TEST(AgreementCli, WritesASummaryForAPaper) {
  TwoFolders two;
  const std::string worked = testing::textGrid(testing::workedExampleTiers());
  for (const char* name : {"x.TextGrid", "y.TextGrid"}) {
    // With the w.TextGrid that TwoFolders already made, this gives three pairs, the N of 3
    // expected in the summary's rows.
    TwoFolders::put(two.a / name, worked);
    TwoFolders::put(two.b / name, worked);
  }
  const std::filesystem::path out = two.root.path() / "out.csv";
  // One measure is asked for by number and the other by name, in a different case from the table's
  // "23. speech rate". The inner quotes are for the shell, since the list has a space in it.
  ASSERT_EQ(agreement("--agreement " + quoted(out) + " --summary \"2, Speech rate\" --icc C,1 " +
                      two.folders())
                .status,
            0);
  const std::string csv = withoutCarriageReturns(TempFolder::readFile(two.root.path() / "out-summary.csv"));
  // The heading names the ICC form chosen with --icc in place of the default ICC(A,1), and is
  // quoted because that name contains a comma.
  EXPECT_TRUE(csv.starts_with("Measure,N,\"ICC(C,1) [95% CI]\",r,Mean difference (B - A) "
                              "[95% limits of agreement]\n2. speech time,3,"))
      << csv;
  EXPECT_NE(csv.find("\n23. speech rate,3,"), std::string::npos) << csv;
  // Neither setting was given, so the summary states the defaults the figures were computed with.
  EXPECT_NE(csv.find("tolerance 0.05 s, step 0.01 s."), std::string::npos);
  // Only the start of the first line is compared, so the line ends can stay as written.
  const std::string markdown = TempFolder::readFile(two.root.path() / "out-summary.md");
  EXPECT_TRUE(markdown.starts_with("| Measure | N | ICC(C,1) [95% CI] | r |")) << markdown;
  // A second run replaces both.
  EXPECT_EQ(agreement("--agreement " + quoted(out) + " --summary 2 " + two.folders()).status, 0);
}

TEST(AgreementCli, RefusesToReplaceWhatItDidNotWrite) {
  struct Row {
    const char* why;
    std::string file;      // under the root, as FILE
    std::string existing;  // under the root, made beforehand with its bytes
    // Empty bytes with a file named in existing mean that TwoFolders has made the file already; it
    // is then only watched for changes.
    std::string existingBytes;
  };
  // The rows cover what a check of the given path's text alone would miss: a data file reached
  // through "..", a place where no file exists yet, and out-tiers.csv, which is written beside
  // out.csv. The notes.csv row begins with "measure,N" as the program's own table does, but lacks
  // the columns that follow there, so a similar start must not be enough.
  const Row rows[] = {
      {"a data file of A", "A/w.TextGrid", "A/w.TextGrid", ""},
      {"a data file of B, named through another path", "A/../B/w.TextGrid", "B/w.TextGrid", ""},
      {"a new data file in A", "A/new.TextGrid", "", ""},
      {"A's measures.csv", "A/measures.csv", "A/measures.csv", "Subj,1. total response time\n"},
      {"B's measures.csv, not there yet", "B/measures.csv", "", ""},
      {"a file of the user's", "notes.csv", "notes.csv", "measure,N\n1,2\n"},
      {"the tier table's place holds a file of the user's", "out.csv", "out-tiers.csv",
       "file,SYLL matched\n"},
      {"a folder", "A", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TwoFolders two;
    // Both must be set: writing empty bytes here would wipe the w.TextGrid that the row is meant
    // to protect.
    if (!row.existing.empty() && !row.existingBytes.empty()) {
      TwoFolders::put(two.root.path() / row.existing, row.existingBytes);
    }
    const std::string before =
        row.existing.empty() ? "" : TempFolder::readFile(two.root.path() / row.existing);
    // The command is run directly, with standard error joined to the output, because agreement()
    // would discard the refusal checked below.
    const testing::CommandResult run =
        testing::runCommand(testing::shellQuoted(TALVEX_CLI) + " --agreement " +
                            quoted(two.root.path() / row.file) + " " + two.folders() + " 2>&1");
    EXPECT_EQ(run.status, 2);
    // The wording is the same when the tier table's place is the one taken, since the check stops
    // at the common start.
    EXPECT_TRUE(run.output.starts_with("talvex-cli: refusing to write the agreement table over "))
        << run.output;
    if (!row.existing.empty()) {
      EXPECT_EQ(TempFolder::readFile(two.root.path() / row.existing), before);
    }
    // In the row with a user's out-tiers.csv, out.csv itself was free. That it is missing shows
    // that all places are checked before the first table is written.
    EXPECT_FALSE(std::filesystem::exists(two.root.path() / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(two.root.path() / "A" / "new.TextGrid"));
    EXPECT_FALSE(std::filesystem::exists(two.root.path() / "B" / "measures.csv"));
  }
}

TEST(AgreementCli, WritesThePageUnlessItWouldReplaceWhatItDidNotWrite) {
  struct Row {
    const char* why;
    std::string page;           // under the root
    std::string existingBytes;  // written there beforehand, unless empty
    int status;
  };
  // What marks a page as the program's own is its beginning with the generator line; the user's
  // page has the same doctype but not that line. The last two rows need no bytes: B/w.TextGrid
  // exists already, and A/measures.csv is refused even while absent.
  const Row rows[] = {
      {"a new page", "page.html", "", 0},
      {"a page this program wrote", "page.html",
       "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"generator\" "
       "content=\"Talvex Calculator\">",
       0},
      {"a page of the user's", "page.html", "<!DOCTYPE html>\n<title>mine</title>\n", 2},
      {"a data file of B", "B/w.TextGrid", "", 2},
      {"A's measures.csv", "A/measures.csv", "", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TwoFolders two;
    const std::filesystem::path page = two.root.path() / row.page;
    if (!row.existingBytes.empty()) TwoFolders::put(page, row.existingBytes);
    // A missing page counts as empty text, here and in the comparison after the run, so one check
    // serves both for a page that must stay unchanged and for one that must not appear.
    const std::string before = std::filesystem::exists(page) ? TempFolder::readFile(page) : "";
    const std::filesystem::path out = two.root.path() / "out.csv";
    EXPECT_EQ(
        agreement("--agreement " + quoted(out) + " --report " + quoted(page) + " " + two.folders())
            .status,
        row.status);
    if (row.status == 0) {
      const std::string written = TempFolder::readFile(page);
      EXPECT_NE(written.find("<h1>Agreement between two annotators</h1>"), std::string::npos);
      EXPECT_NE(written.find("w.TextGrid: 0 disagreements"), std::string::npos);
    } else {
      EXPECT_EQ(std::filesystem::exists(page) ? TempFolder::readFile(page) : "", before);
      // A refused page stops the tables too: the page's place is checked before anything is
      // written.
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
}

// The page's measure and tier tables take their headings and cells from the tables' one
// definition of their columns: the headings as the page has always shown them, and each row
// with a cell under each of them.
TEST(AgreementCli, ThePageShowsEachTablesCellsUnderItsHeadings) {
  TwoFolders two;
  const std::filesystem::path page = two.root.path() / "page.html";
  ASSERT_EQ(agreement("--agreement " + quoted(two.root.path() / "out.csv") + " --report " +
                      quoted(page) + " " + two.folders())
                .status,
            0);
  const std::string written = TempFolder::readFile(page);
  // Counts the places where what begins in text, moving on by one character after each, so
  // overlapping matches would count separately. An empty what must not be passed.
  const auto count = [](std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  const struct {
    const char* table;
    const char* heading;
  } tables[] = {
      {"agreement",
       "<thead><tr><th scope=\"col\">Measure</th><th>N</th><th>left out (N/A)</th><th>mean A</th>"
       "<th>mean B</th><th>mean difference (B &minus; A)</th><th>lower limit of agreement</th>"
       "<th>upper limit of agreement</th><th>mean absolute difference</th><th>Pearson r</th>"
       "<th>ICC(A,1)</th><th>ICC 95% CI lower</th><th>ICC 95% CI upper</th></tr></thead>"},
      {"tier-table",
       "<thead><tr><th scope=\"col\">File</th><th>SYLL matched</th><th>SYLL A only</th>"
       "<th>SYLL B only</th><th>SYLL F1</th><th>SYLL mean absolute offset (s)</th>"
       "<th>PAUS samples</th><th>PAUS % agreement</th><th>PAUS kappa</th>"
       "<th>PAUS boundary F1</th><th>ASUN boundary F1</th><th>ASUN units matched</th>"
       "<th>ASUN flag % agreement</th><th>ASUN flag kappa</th><th>ASUN clause count % exact</th>"
       "<th>DYSF samples</th><th>DYSF % agreement</th><th>DYSF kappa</th>"
       "<th>SENT boundary F1</th></tr></thead>"},
  };
  for (const auto& [table, heading] : tables) {
    SCOPED_TRACE(table);
    const std::size_t start = written.find(std::string("<table id=\"") + table + "\">");
    ASSERT_NE(start, std::string::npos);
    // A view into written, cut at this table's own end tag so that cells of a later table are not
    // counted. It is valid only while written lives unchanged.
    const std::string_view html =
        std::string_view(written).substr(start, written.find("</table>", start) - start);
    EXPECT_NE(html.find(heading), std::string_view::npos);
    // The first heading has a scope attribute and does not match "<th>", just as a row's name is
    // not a "v" cell. That leaves 12 columns for the measure table and 18 for the tier table.
    const std::size_t columns = count(heading, "<th>");
    const std::string_view body = html.substr(html.find("<tbody>"));
    // Without a row, the next check would compare 0 with 0 and pass on an empty table.
    ASSERT_GT(count(body, "<tr>"), 0U);
    EXPECT_EQ(count(body, "<td class=\"v\">"), count(body, "<tr>") * columns);
  }
  // The tier table's rows of the pairs are the script's data: each the file's name, then a
  // cell under each heading.
  constexpr std::string_view rowsStart = "<script type=\"application/json\" id=\"tier-rows\">";
  const std::size_t rowsAt = written.find(rowsStart);
  ASSERT_NE(rowsAt, std::string::npos);
  // The length is the distance from the opening tag to "</script>" less the opening tag itself,
  // which leaves just the JSON between them.
  const std::string_view rows = std::string_view(written).substr(
      rowsAt + rowsStart.size(), written.find("</script>", rowsAt) - rowsAt - rowsStart.size());
  EXPECT_TRUE(rows.starts_with("[[\"w.TextGrid\",")) << rows.substr(0, 40);
  // One pair gives one row of 19 strings, the name and 18 cells, with 18 joints between them. The
  // count equals the number of headings only because there is a single row.
  EXPECT_EQ(count(rows, "\",\""), count(tables[1].heading, "<th>"));
}

TEST(AgreementCli, ThePageNamesEveryFolderCompared) {
  TempFolder scratch;
  const std::filesystem::path examples = std::filesystem::path(TALVEX_EXAMPLES) / "agreement";
  const std::filesystem::path page = scratch.path() / "page.html";
  std::string folders;
  // Each folder brings its own leading space, so the command below joins the list directly to the
  // page's path.
  for (const char* side : {"A", "B", "C"}) folders += " " + quoted(examples / side);
  ASSERT_EQ(agreement("--agreement " + quoted(scratch.path() / "out.csv") + " --report " +
                      quoted(page) + folders)
                .status,
            0);
  const std::string written = TempFolder::readFile(page);
  // The paths are looked for as plain text, so they must read the same in HTML, without an & or a
  // < in them.
  const std::string a = (examples / "A").string();
  const std::string b = (examples / "B").string();
  const std::string c = (examples / "C").string();
  EXPECT_NE(written.find("<title>Talvex Calculator agreement: " + a + ", " + b + " and " + c +
                         "</title>"),
            std::string::npos);
  // Letters go to the folders in the order given. Three annotators are counted with a numeral,
  // whereas the page for two folders spells out "two".
  EXPECT_NE(written.find("<h1>Agreement between 3 annotators</h1><p class=\"run\">A: <code>" + a +
                         "</code>, B: <code>" + b + "</code>, C: <code>" + c + "</code>: 3 pairs"),
            std::string::npos);
}

}  // namespace
}  // namespace fluency
