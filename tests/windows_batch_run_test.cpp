// SPDX-License-Identifier: MIT
// The batch run and talvex-cli on Windows: the same table as on Linux with CR LF line ends,
// file names in the ANSI code page, folder texts in the Windows forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "common/file_access.h"
#include "common/windows_text.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::RecordingLog;
using testing::TempFolder;

// These tests run the same folders in two ways: in process through runFolder with a RecordingLog,
// and as a child process through talvex-cli. Each test lays out a TempFolder, runs it, then
// compares the outcome, the log and measures.csv with text built from kHeadingLine and workedRow.
// Files are created by wide path, so that a name outside the ANSI code page still reaches the
// disk, while runFolder gets its folder as UTF-8. Where a folder holds several data files, the
// expected order comes from listingOrder. The current directory and the locale belong to the whole
// process, so a test that changes one puts it back before its checks.
std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

/// The folder as UTF-8 text with a trailing "\".
std::string utf8Dir(const TempFolder& folder) { return utf8Of(folder.path()) + "\\"; }

// Binary mode keeps the bytes as given: text mode would turn each "\n" into "\r\n". A file already
// there is replaced, which the tests use to plant an earlier table. The assertion leaves only this
// helper, so after a failure the calling test still goes on.
void writeWide(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr) << "cannot create the file for the test";
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A failed read is reported with its reason but does not stop the test, which goes on to compare
// whatever was read.
std::string readWide(const std::filesystem::path& path) {
  std::string bytes;
  EXPECT_EQ(testing::whyFailed(readWholeFile(utf8Of(path), bytes)), "");
  return bytes;
}

std::string workedExample() { return testing::textGrid(testing::workedExampleTiers()); }

// The heading row with its line end. It is also the whole table of a run that stopped before its
// first row.
const std::string kHeadingLine = measuresHeading() + "\r\n";

// One table row, the stem written as a formula in CSV quoting: s01 stands as ="s01" in the cell
// and as "=""s01""" in the file. The stem must be given in the table's own encoding, not in UTF-8,
// wherever the two differ.
std::string workedRow(const std::string& tableStem) {
  return "\"=\"\"" + tableStem + "\"\"\"," + std::string(testing::kWorkedExampleValues) + "\r\n";
}

/// The data file names of a folder in the order the system lists them.
std::vector<std::string> listingOrder(const std::string& folder) {
  // On a failed listing the result holds no value to take, so the failure is reported and an empty
  // list stands in for it.
  const Result<std::vector<std::string>> listed = listFolder(folder);
  EXPECT_EQ(testing::whyFailed(listed), "");
  std::vector<std::string> names = listed ? *listed : std::vector<std::string>();
  // The callers list the folder after the run, so measures.csv is there too and has to be dropped
  // here.
  std::erase_if(names, [](const std::string& name) { return !name.ends_with(".TextGrid"); });
  return names;
}

// Takes off the 9 characters of ".TextGrid" and nothing else: "s.03.TextGrid" gives "s.03". The
// name must end that way, as those from listingOrder do.
std::string stemOf(const std::string& name) { return name.substr(0, name.size() - 9); }

// The names cover a blank and an extra dot in the stem, and one file has CR LF line ends of its
// own, which must not show in its row.
TEST(WindowsBatchRun, TheTableIsTheLinuxTableWithCrLf) {
  TempFolder folder;
  for (const wchar_t* name : {L"s01.TextGrid", L"s 02.TextGrid", L"s.03.TextGrid"}) {
    writeWide(folder.path() / name, workedExample());
  }
  // Praat on Windows writes CR LF; the reader takes either.
  writeWide(folder.path() / L"s04.TextGrid",
            testing::textGrid(testing::workedExampleTiers(), "\r\n"));
  // Must appear neither in the log nor in the table.
  writeWide(folder.path() / L"notes.txt", "not a data file");
  RecordingLog log;
  EXPECT_EQ(runFolder(utf8Dir(folder), log), RunOutcome::AllAnalysed);

  // The Linux table, line for line, with "\r\n" in place of each "\n".
  std::string expected = measuresHeading() + "\r\n";
  std::string expectedLog;
  // The rows follow the order in which the system lists the files, so the expected text is built
  // from that same listing and not from the order of creation.
  for (const std::string& name : listingOrder(utf8Dir(folder))) {
    expectedLog += "Working on " + name + "\n";
    expected +=
        "\"=\"\"" + stemOf(name) + "\"\"\"," + std::string(testing::kWorkedExampleValues) + "\r\n";
  }
  // Makes sure that the listing gave all four data files; a short one would make the expected text
  // short as well.
  EXPECT_EQ(std::count(expectedLog.begin(), expectedLog.end(), '\n'), 4);
  EXPECT_EQ(log.text(), expectedLog + "All done.");
  const std::string table = readWide(folder.path() / L"measures.csv");
  EXPECT_EQ(table, expected);
  // The heading and four rows make 5 line ends. Equal counts rule out a bare "\n" as well as a
  // doubled "\r\r\n", which would give 10 of "\r".
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\r'), 5);
}

TEST(WindowsBatchRun, FolderTextsInTheWindowsForms) {
  TempFolder folder;
  writeWide(folder.path() / L"s01.TextGrid", workedExample());
  const std::string bare = utf8Of(folder.path());
  std::string forward = bare;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  // One folder in five spellings: a single "\", "/" after backslashes, a doubled "\", forward
  // slashes throughout, and forward slashes with a final "\".
  const std::vector<std::string> texts = {bare + "\\", bare + "/", bare + "\\\\", forward + "/",
                                          forward + "\\"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // A planted row "earlier" shows that this very spelling led to the folder: had the run written
    // elsewhere, the old row would still be there.
    writeWide(folder.path() / L"measures.csv", kHeadingLine + workedRow("earlier"));
    RecordingLog log;
    EXPECT_EQ(runFolder(text, log), RunOutcome::AllAnalysed);
    EXPECT_EQ(log.text(), "Working on s01.TextGrid\nAll done.");
    EXPECT_EQ(readWide(folder.path() / L"measures.csv"), kHeadingLine + workedRow("s01"));
  }
}

TEST(WindowsBatchRun, TheDriveAloneNamesItsCurrentFolder) {
  TempFolder folder;
  const std::wstring path = folder.path().wstring();
  // Only a path such as "C:\..." can be shortened to its drive; a network path starts with two
  // backslashes and has none.
  if (path.size() < 2 || path[1] != L':') GTEST_SKIP() << "the temporary folder has no drive";
  writeWide(folder.path() / L"s01.TextGrid", workedExample());
  wchar_t previous[MAX_PATH + 1] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
  // From here until the directory is set back, nothing may leave the test early, or later tests
  // would run in this folder.
  ASSERT_TRUE(SetCurrentDirectoryW(path.c_str()));
  // "C:" and so "C:measures.csv" and "C:s01.TextGrid": the current folder of drive C.
  const std::string drive = utf8Of(path.substr(0, 2));
  RecordingLog log;
  const RunOutcome outcome = runFolder(drive, log);
  // Set back before the checks, and before the folder goes: Windows does not remove a directory
  // that is a process's current one.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(outcome, RunOutcome::AllAnalysed);
  EXPECT_EQ(log.text(), "Working on s01.TextGrid\nAll done.");
  EXPECT_EQ(readWide(folder.path() / L"measures.csv"), kHeadingLine + workedRow("s01"));
}

TEST(WindowsBatchRun, NamesInTheAnsiCodePageKeepTheirRow) {
  struct Row {
    UINT codePage;
    std::wstring wide;
    // The name as the log shows it.
    std::string utf8;
    // The same stem in the bytes of codePage, as the table holds it.
    std::string tableStem;
  };
  // "é" is C3 A9 in UTF-8 but the single byte E9 in code page 1252, and the euro sign is E2 82 AC
  // against 80. In 932 each of the two Japanese characters takes two bytes.
  const std::vector<Row> rows = {
      {1252, L"caf\u00e9", "caf\xc3\xa9", "caf\xe9"},
      {1252, L"\u00d8ster \u20ac", "\xc3\x98ster \xe2\x82\xac", "\xd8ster \x80"},
      {932, L"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac", "\x93\xfa\x96\x7b"},
  };
  const UINT acp = GetACP();
  int checked = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    // The ANSI code page is the system's, not the test's to choose, so rows for another one are
    // named in the output and passed over.
    if (row.codePage != acp) {
      std::printf("[  NOTE    ] code page %u, not %u: row \"%s\" not checked\n", acp, row.codePage,
                  row.utf8.c_str());
      continue;
    }
    ++checked;
    TempFolder folder;
    writeWide(folder.path() / (row.wide + L".TextGrid"), workedExample());
    RecordingLog log;
    EXPECT_EQ(runFolder(utf8Dir(folder), log), RunOutcome::AllAnalysed);
    // The log is UTF-8 text like everything else inside the program.
    EXPECT_EQ(log.text(), "Working on " + row.utf8 + ".TextGrid\nAll done.");
    EXPECT_EQ(readWide(folder.path() / L"measures.csv"), kHeadingLine + workedRow(row.tableStem));
  }
  // Without a matching row nothing was checked, and the test reports itself as skipped instead of
  // passed.
  if (checked == 0) GTEST_SKIP() << "no row for the ANSI code page " << acp;
}

TEST(WindowsBatchRun, ANameTheCodePageCannotHoldStopsTheRun) {
  struct Row {
    std::wstring wide;
    std::string utf8;
    bool fitsAnsiCodePage;
  };
  const UINT acp = GetACP();
  if (acp == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8: every name fits";
  // Whether a name fits depends on the code page, so the first and third rows work it out from
  // acp. In 1252 the third name, "a" and an "a" with breve, has a near match, "aa"; the run must
  // refuse the name, not write the near match.
  const std::vector<Row> rows = {
      {L"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac", acp == 932 || acp == 936 || acp == 950},
      {L"\U0001F642", "\xf0\x9f\x99\x82", false},
      {L"a\u0103", "a\xc4\x83", acp == 1250 || acp == 1258},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    if (row.fitsAnsiCodePage) {
      std::printf("[  NOTE    ] code page %u holds \"%s\": row not checked\n", acp,
                  row.utf8.c_str());
      continue;
    }
    TempFolder folder;
    // Good files on several sides of the bad name in the alphabet, so that the run can be seen to
    // keep the rows before it and to leave out the files after it.
    for (const wchar_t* name : {L"a.TextGrid", L"m.TextGrid", L"z.TextGrid"}) {
      writeWide(folder.path() / name, workedExample());
    }
    const std::string badName = row.utf8 + ".TextGrid";
    writeWide(folder.path() / (row.wide + L".TextGrid"), workedExample());
    RecordingLog log;
    EXPECT_EQ(runFolder(utf8Dir(folder), log), RunOutcome::FileFailed);

    std::string expectedLog;
    std::string expectedTable = kHeadingLine;
    // If the listing were a, m, the bad name, z, the log would name the first three and the table
    // would hold two rows; z would appear in neither.
    for (const std::string& name : listingOrder(utf8Dir(folder))) {
      expectedLog += "Working on " + name + "\n";
      // The file is announced before it fails, so its "Working on" line stays and the reason
      // follows on a line that starts with a blank.
      if (name == badName) {
        expectedLog += " " + badName +
                       ": the name holds a character that the table's encoding cannot "
                       "represent; rename the file\n";
        break;
      }
      expectedTable += workedRow(stemOf(name));
    }
    // A run that stops early still ends its log with "All done."; only the outcome and the reason
    // tell it from a full one.
    EXPECT_EQ(log.text(), expectedLog + "All done.");
    EXPECT_EQ(std::count(log.text().begin(), log.text().end(), '\n'),
              std::count(expectedLog.begin(), expectedLog.end(), '\n'));
    EXPECT_EQ(readWide(folder.path() / L"measures.csv"), expectedTable);
  }
}

// Under a decimal comma a number such as 0.5 would come out as 0,5, which in a comma-separated
// table is two cells.
TEST(WindowsBatchRun, NumbersDoNotFollowTheLocale) {
  const char* chosen = nullptr;
  for (const char* name : {"German_Germany.1252", "de-DE", "French_France.1252", "fr-FR"}) {
    // setlocale returns null for a name the system does not know and then leaves the locale as it
    // was, so the first known name wins.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma here";
  TempFolder folder;
  writeWide(folder.path() / L"s01.TextGrid", workedExample());
  RecordingLog log;
  const RunOutcome outcome = runFolder(utf8Dir(folder), log);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(outcome, RunOutcome::AllAnalysed);
  EXPECT_EQ(readWide(folder.path() / L"measures.csv"), kHeadingLine + workedRow("s01"));
}

// A status of -1 means that the command could not be started at all; the output then is empty.
struct CliResult {
  int status;
  std::string output;
};

/// talvex-cli with the wide command line, its standard output taken byte for byte.
CliResult runCliWide(const std::wstring& arguments) {
  const std::wstring program = std::filesystem::path(TALVEX_CLI).wstring();
  // _wpopen hands the line to cmd.exe, which takes off the outermost pair of quotes:
  // ""C:\x\cli.exe" args 2>NUL" runs as "C:\x\cli.exe" args 2>NUL. Without that extra pair it
  // could take off the program's own quotes. Error output is thrown away.
  const std::wstring command = L"\"\"" + program + L"\" " + arguments + L" 2>NUL\"";
  // Binary mode, or the "\r\n" the tests look for would arrive as "\n".
  std::FILE* pipe = _wpopen(command.c_str(), L"rb");
  if (pipe == nullptr) return {-1, ""};
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // The pipe has been read to its end by now; closing it waits for the command and gives its exit
  // status.
  return {_pclose(pipe), output};
}

TEST(WindowsCli, TakesAnyFolderNameAndWritesCrLfLines) {
  TempFolder parent;
  struct Row {
    const char* why;
    std::wstring folder;  // under parent
    std::wstring suffix;  // after the folder on the command line
  };
  const std::vector<Row> rows = {
      {"a trailing backslash", L"plain", L"\\"},
      {"no separator", L"plain", L""},
      {"a name outside every ANSI code page", L"donn\u00e9es_\u65e5\u672c_\U0001F642", L"\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::filesystem::path folder = parent.path() / row.folder;
    std::filesystem::create_directories(folder);
    writeWide(folder / L"s01.TextGrid", workedExample());
    // The first two rows share the folder "plain", so the table of the first must not pass for
    // that of the second. Removing a file that is not there is no error.
    std::filesystem::remove(folder / L"measures.csv");
    // Without blanks in the path no quotes are needed, so a final "\" escapes nothing.
    ASSERT_EQ(folder.wstring().find(L' '), std::wstring::npos);
    const CliResult result = runCliWide(folder.wstring() + row.suffix);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Working on s01.TextGrid\r\nAll done.\r\n");
    EXPECT_EQ(readWide(folder / L"measures.csv"), kHeadingLine + workedRow("s01"));
  }
}

TEST(WindowsCli, ExitStatusOfAFailedRun) {
  TempFolder folder;
  writeWide(folder.path() / L"\U0001F642.TextGrid", workedExample());
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8: every name fits";
  const CliResult result = runCliWide(folder.path().wstring());
  // A run that began and failed ends with 1; arguments refused before any run end with 2, as the
  // next test shows.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "Working on \xf0\x9f\x99\x82.TextGrid\r\n \xf0\x9f\x99\x82.TextGrid: the name holds a "
            "character that the table's encoding cannot represent; rename the file\r\n"
            "All done.\r\n");
  // The only data file failed, so the table is left with its heading alone.
  EXPECT_EQ(readWide(folder.path() / L"measures.csv"), kHeadingLine);
}

// Windows takes other spellings of a name for the same file: another case, trailing dots and
// blanks, a stream suffix. None of them lets an output replace the run's table, a table of
// the other folder, or create a data file; the earlier table stays byte for byte.
TEST(WindowsCli, NoSpellingOfTheTableOrADataFileIsWritten) {
  struct Row {
    const char* why;
    std::wstring arguments;  // {A} and {B} stand for the two folders
  };
  const std::vector<Row> rows = {
      {"the table in upper case", L"--report \"{A}\\MEASURES.CSV\" \"{A}\""},
      {"the table with a trailing dot", L"--report \"{A}\\measures.csv.\" \"{A}\""},
      {"the table with a trailing blank", L"--report \"{A}\\measures.csv \" \"{A}\""},
      {"the table's data stream", L"--report \"{A}\\measures.csv::$DATA\" \"{A}\""},
      {"a new data file with a trailing dot", L"--report \"{A}\\new.TextGrid.\" \"{A}\""},
      {"a new data file in lower case", L"--report \"{A}\\new.textgrid\" \"{A}\""},
      {"A's table in another case as the agreement table",
       L"--agreement \"{A}\\Measures.csv\" \"{A}\" \"{B}\""},
      {"the agreement table and the report in two cases",
       L"--agreement \"{A}\\..\\g.csv\" --report \"{A}\\..\\G.CSV\" \"{A}\" \"{B}\""},
  };
  // Each row runs twice: on a first run no table may appear, and over an earlier one its bytes
  // must stay.
  for (const bool earlierTable : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.why) + (earlierTable ? ", over an earlier table" : ", first run"));
      TempFolder root;
      const std::filesystem::path a = root.path() / L"A";
      const std::filesystem::path b = root.path() / L"B";
      std::filesystem::create_directories(a);
      std::filesystem::create_directories(b);
      writeWide(a / L"s01.TextGrid", workedExample());
      writeWide(b / L"s01.TextGrid", workedExample());
      // Not a table the program would write, so that any rewriting by the run shows.
      const std::string table = kHeadingLine + "the user's rows\r\n";
      if (earlierTable) writeWide(a / L"measures.csv", table);
      std::wstring arguments = row.arguments;
      for (const auto& [mark, folder] : {std::pair{std::wstring(L"{A}"), a}, std::pair{std::wstring(L"{B}"), b}}) {
        // A mark can occur more than once, as {A} does three times in the last row, so the search
        // goes on until none is left.
        for (std::size_t at = arguments.find(mark); at != std::wstring::npos; at = arguments.find(mark)) {
          arguments.replace(at, mark.size(), folder.wstring());
        }
      }
      const CliResult result = runCliWide(arguments);
      // The whole command is refused: s01.TextGrid could be analysed, yet no measures.csv comes of
      // it.
      EXPECT_EQ(result.status, 2);
      std::vector<std::wstring> names;
      for (const auto& entry : std::filesystem::directory_iterator(a)) {
        names.push_back(entry.path().filename().wstring());
      }
      // A directory iterator promises no order.
      std::sort(names.begin(), names.end());
      if (earlierTable) {
        EXPECT_EQ(names, (std::vector<std::wstring>{L"measures.csv", L"s01.TextGrid"}));
        // The names alone would not show a table that was overwritten in place.
        EXPECT_EQ(readWide(a / L"measures.csv"), table);
      } else {
        EXPECT_EQ(names, std::vector<std::wstring>{L"s01.TextGrid"});
      }
      // Both {A}\..\g.csv and {A}\..\G.CSV lie in root, and one look finds either, since Windows
      // ignores case here.
      EXPECT_FALSE(std::filesystem::exists(root.path() / L"g.csv"));
    }
  }
}

/// The console's rows from `first` to the cursor's row, without their trailing blanks.
std::vector<std::wstring> consoleRows(HANDLE console, SHORT first) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console, &info) == 0) return {};
  std::vector<std::wstring> rows;
  for (SHORT y = first; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), {0, y}, &read);
    // A failed read leaves the count at 0, and the row becomes empty.
    row.resize(read);
    while (!row.empty() && row.back() == L' ') row.pop_back();
    // Blank rows between others are kept; only those at the end go, such as the one where the
    // cursor waits after the last line.
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(WindowsCli, AConsoleShowsNamesOfAnyScript) {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // This call fails for a pipe or a file, which have no rows to read back.
  if (GetConsoleMode(console, &mode) == 0) {
    GTEST_SKIP() << "standard output is no console: run the tests in a console to check it";
  }
  TempFolder folder;
  writeWide(folder.path() / L"caf\u00e9 \u0416.TextGrid", workedExample());
  // Text still in the buffer would move the cursor after its position was taken.
  std::fflush(stdout);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_NE(GetConsoleScreenBufferInfo(console, &info), 0);
  // Start on a row of its own, at the bottom, so that the rows below stay for the run.
  if (info.dwCursorPosition.X != 0) std::printf("\n");
  std::fflush(stdout);
  // The line end just printed may have moved the cursor, so its row is read again.
  ASSERT_NE(GetConsoleScreenBufferInfo(console, &info), 0);
  const SHORT first = info.dwCursorPosition.Y;

  // talvex-cli writes straight to this console: no handle of the child is redirected.
  std::wstring command = L"\"" + std::filesystem::path(TALVEX_CLI).wstring() + L"\" \"" +
                         folder.path().wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant. With no creation flags the child shares this console.
  ASSERT_NE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process),
            0);
  // The rows are complete only once the child has ended.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const std::vector<std::wstring> rows = consoleRows(console, first);
  // front() and back() need at least one row.
  ASSERT_FALSE(rows.empty());
  // "é" is in the console's code pages, "Ж" in few of them: both must show as themselves.
  EXPECT_EQ(rows.front(), L"Working on caf\u00e9 \u0416.TextGrid");
  EXPECT_EQ(rows.back(), L"All done.");
}

}  // namespace
}  // namespace fluency
