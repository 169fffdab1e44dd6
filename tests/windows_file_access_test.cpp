// SPDX-License-Identifier: MIT
// The Windows side of the file access layer: UTF-8 paths inside, UTF-16 at the system, and the
// table's names in the ANSI code page.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/file_access.h"
#include "common/windows_text.h"
#include "test_support.h"

namespace fluency {
namespace {

using testing::TempFolder;
using testing::whyFailed;

/// The folder as UTF-8 text with a trailing "\", as a Windows user would type it.
std::string utf8Dir(const TempFolder& folder) {
  // u8string() yields UTF-8 whatever the ANSI code page is, whereas string() would go through that
  // code page and could lose characters. In C++20 its elements are char8_t, hence the element-wise
  // copy into a std::string.
  const std::u8string text = folder.path().u8string();
  return std::string(text.begin(), text.end()) + "\\";
}

/// Writes a file through the wide API alone, independent of the layer under test.
void writeWide(const std::filesystem::path& path, std::string_view bytes) {
  // _wfopen takes UTF-16 directly, so a fault in the layer's own conversion cannot cancel itself
  // out here. "wb" keeps the bytes as given, with no newline translation.
  std::FILE* file = _wfopen(path.c_str(), L"wb");
  // A fatal assertion leaves only this helper, not the test that called it; the caller goes on and
  // fails at its next check.
  ASSERT_NE(file, nullptr) << "cannot create the file for the test";
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// One file name in both encodings. `wide` and `utf8` must spell the same text, because the tests
// create a file by one and look for it by the other.
struct Name {
  const char* why;
  std::wstring wide;
  std::string utf8;
};

/// Names that the ANSI code pages treat differently; all of them are fine on NTFS.
std::vector<Name> names() {
  // The last row needs a surrogate pair: U+1F642 is two UTF-16 units, D83D DE42, but one four-byte
  // UTF-8 sequence. Converting each unit by itself would give wrong bytes.
  return {
      {"ASCII with a blank", L"s 01.TextGrid", "s 01.TextGrid"},
      {"Latin-1", L"caf\u00e9.TextGrid", "caf\xc3\xa9.TextGrid"},
      {"Japanese", L"\u65e5\u672c.TextGrid", "\xe6\x97\xa5\xe6\x9c\xac.TextGrid"},
      {"outside the BMP", L"\U0001F642.TextGrid", "\xf0\x9f\x99\x82.TextGrid"},
  };
}

TEST(WindowsFileAccess, ListsReadsAndWritesNamesOfAnyScript) {
  for (const Name& name : names()) {
    SCOPED_TRACE(name.why);
    // A new folder for each name, so that the listing below can be compared with exactly one
    // entry.
    TempFolder folder;
    // Written through the wide API, found and read through the layer.
    writeWide(folder.path() / name.wide, "bytes of " + name.utf8);
    const Result<std::vector<std::string>> listed = listFolder(utf8Dir(folder));
    ASSERT_EQ(whyFailed(listed), "");
    // Comparing the whole vector also shows that "." and ".." are left out and that names come
    // back without their folder.
    EXPECT_EQ(*listed, std::vector<std::string>{name.utf8});
    std::string bytes;
    EXPECT_EQ(whyFailed(readWholeFile(utf8Dir(folder) + name.utf8, bytes)), "");
    EXPECT_EQ(bytes, "bytes of " + name.utf8);
    EXPECT_EQ(pathKind(utf8Dir(folder) + name.utf8), PathKind::other);

    // Written through the layer, found through the wide API.
    const std::string copy = utf8Dir(folder) + "copy " + name.utf8;
    // The caller owns the returned FILE* and must close it; closing also flushes the text before
    // the file is opened again below.
    const Result<std::FILE*> file = openForWriting(copy);
    ASSERT_EQ(whyFailed(file), "");
    std::fputs("a\nb", *file);
    std::fclose(*file);
    std::FILE* check = _wfopen((folder.path() / (L"copy " + name.wide)).c_str(), L"rb");
    ASSERT_NE(check, nullptr);
    // Zero-filled and larger than the expected content, so the three bytes read are followed by a
    // terminator and `text` can be used as a C string.
    char text[8] = {};
    // Text mode would have turned "a\nb" into "a\r\nb", making four bytes instead of three.
    EXPECT_EQ(std::fread(text, 1, sizeof text, check), 3u);
    std::fclose(check);
    EXPECT_EQ(std::string(text), "a\nb") << "the file must be written in binary mode";

    // A folder of that name is a folder to the layer, and lists its entries.
    const std::filesystem::path sub = folder.path() / (L"folder " + name.wide);
    std::filesystem::create_directory(sub);
    writeWide(sub / L"x.TextGrid", "x");
    EXPECT_EQ(pathKind(utf8Dir(folder) + "folder " + name.utf8), PathKind::folder);
    const Result<std::vector<std::string>> inner =
        listFolder(utf8Dir(folder) + "folder " + name.utf8);
    ASSERT_EQ(whyFailed(inner), "");
    EXPECT_EQ(*inner, std::vector<std::string>{"x.TextGrid"});
  }
}

TEST(WindowsFileAccess, EitherSeparatorEndsAFolder) {
  TempFolder folder;
  writeWide(folder.path() / L"a.TextGrid", "a");
  const std::string base = utf8Dir(folder);
  // Drops the one "\" that utf8Dir appends, to get the folder without any separator at its end.
  const std::string bare = base.substr(0, base.size() - 1);
  for (const std::string& text : {bare, bare + "\\", bare + "/"}) {
    SCOPED_TRACE(text);
    const Result<std::vector<std::string>> listed = listFolder(text);
    ASSERT_EQ(whyFailed(listed), "");
    EXPECT_EQ(*listed, std::vector<std::string>{"a.TextGrid"});
    EXPECT_EQ(pathKind(text), PathKind::folder);
  }
}

TEST(WindowsFileAccess, FailuresAreReported) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / L"sub");
  const std::string base = utf8Dir(folder);
  std::string bytes;
  EXPECT_EQ(whyFailed(readWholeFile(base + "missing.TextGrid", bytes)),
            "cannot be opened (No such file or directory)");
  // Opening a folder must give this specific message rather than a general open error, so the kind
  // of path has to be told apart.
  EXPECT_EQ(whyFailed(readWholeFile(base + "sub", bytes)),
            "is not a regular file, so it cannot be read as a data file");
  // The byte FF occurs nowhere in valid UTF-8, so the conversion to UTF-16 has to fail and be
  // reported instead of a substitute character being put in the path.
  EXPECT_EQ(whyFailed(readWholeFile(base + "bad \xff.TextGrid", bytes)),
            "cannot be opened (the path is not valid UTF-8 text)");

  EXPECT_EQ(whyFailed(openForWriting(base + "sub")), std::strerror(EISDIR));
  // A missing parent folder is an error and is not created. Only the presence of a message is
  // checked, so its wording may change.
  EXPECT_NE(whyFailed(openForWriting(base + "missing\\x.csv")), "");

  EXPECT_NE(whyFailed(listFolder(base + "missing")), "");
  EXPECT_EQ(pathKind(base + "missing"), PathKind::missing);
  // pathKind returns no error text, so a path that cannot be converted counts as missing.
  EXPECT_EQ(pathKind(base + "bad \xff"), PathKind::missing);
}

TEST(WindowsFileAccess, FileNameOf) {
  struct Row {
    std::string path;
    std::string name;
  };
  // The name starts after the last "\", "/" or drive colon, whichever comes latest:
  // "C:s01.TextGrid" has no slash, yet the drive must go. Bytes of a multi-byte UTF-8 character
  // are all 80 or above, so none can be mistaken for a separator.
  const std::vector<Row> rows = {
      {"C:\\data\\s01.TextGrid", "s01.TextGrid"},
      {"C:/data/s01.TextGrid", "s01.TextGrid"},
      {"C:\\data/mixed\\s01.TextGrid", "s01.TextGrid"},
      {"C:s01.TextGrid", "s01.TextGrid"},
      {"\\\\server\\share\\s01.TextGrid", "s01.TextGrid"},
      {"s01.TextGrid", "s01.TextGrid"},
      {"C:\\data\\caf\xc3\xa9.TextGrid", "caf\xc3\xa9.TextGrid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(fileNameOf(row.path), row.name);
  }
}

TEST(WindowsFileAccess, PathsOfMaxPathLengthTakeTheExtendedForm) {
  // Four parts of a backslash and 60 letters, 244 characters in all. With "C:" before it and
  // "\s01.TextGrid" after it, the path has 259.
  const std::wstring deep = L"\\" + std::wstring(60, L'a') + L"\\" + std::wstring(60, L'b') +
                            L"\\" + std::wstring(60, L'c') + L"\\" + std::wstring(60, L'd');
  wchar_t current[MAX_PATH + 1] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH + 1, current), 0u);
  std::wstring here = current;
  // At the root of a drive the current folder ends in "\", and `deep` starts with one; the
  // expected path must not have both.
  if (here.back() == L'\\') here.pop_back();
  struct Row {
    const char* why;
    std::wstring path;
    std::wstring expected;
  };
  // The switch is at 248 characters, MAX_PATH - 12, which is the Windows limit for creating a
  // folder. The boundary rows have 3 + 243 + 1 = 247 and 3 + 244 + 1 = 248. Windows does not
  // resolve "/", "." or ".." behind the prefix, so this has to happen before it is added; a path
  // that already has the prefix must keep its "." untouched. For a share, "\\?\UNC\" takes the
  // place of the two leading backslashes.
  const std::vector<Row> rows = {
      {"a short path stays", L"C:\\data\\s01.TextGrid", L"C:\\data\\s01.TextGrid"},
      {"short forms stay as typed", L"C:data/./s01.TextGrid", L"C:data/./s01.TextGrid"},
      {"one below the limit stays", L"C:\\" + std::wstring(MAX_PATH - 17, L'x') + L"\\",
       L"C:\\" + std::wstring(MAX_PATH - 17, L'x') + L"\\"},
      {"at the limit it gets the prefix", L"C:\\" + std::wstring(MAX_PATH - 16, L'x') + L"\\",
       L"\\\\?\\C:\\" + std::wstring(MAX_PATH - 16, L'x') + L"\\"},
      {"a long path gets the prefix", L"C:" + deep + L"\\s01.TextGrid",
       L"\\\\?\\C:" + deep + L"\\s01.TextGrid"},
      {"slashes, . and .. are resolved first",
       L"C:/" + std::wstring(60, L'a') + L"/./skipped/.." + deep.substr(61) + L"/s01.TextGrid",
       L"\\\\?\\C:" + deep + L"\\s01.TextGrid"},
      {"a share gets the UNC prefix", L"\\\\server\\share" + deep + L"\\*",
       L"\\\\?\\UNC\\server\\share" + deep + L"\\*"},
      {"a relative path is taken from the current folder", deep.substr(1) + L"\\s01.TextGrid",
       L"\\\\?\\" + here + deep + L"\\s01.TextGrid"},
      {"the prefixed form stays", L"\\\\?\\C:" + deep + L"\\.\\s01.TextGrid",
       L"\\\\?\\C:" + deep + L"\\.\\s01.TextGrid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(longPathForm(row.path), row.expected);
  }
}

/// A folder below `base` whose path passes MAX_PATH, made through the prefixed form only.
std::filesystem::path makeDeepFolder(const std::filesystem::path& base) {
  std::filesystem::path deep = base;
  // One level at a time, because CreateDirectoryW makes only the last folder of a path. Six levels
  // of 51 characters add 306, which passes 260 however short `base` is.
  for (const wchar_t letter : {L'a', L'b', L'c', L'd', L'e', L'f'}) {
    deep /= std::wstring(50, letter);
    const std::wstring prefixed = L"\\\\?\\" + deep.wstring();
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(CreateDirectoryW(prefixed.c_str(), nullptr)) << GetLastError();
  }
  EXPECT_GT(deep.wstring().size(), static_cast<std::size_t>(MAX_PATH));
  return deep;
}

TEST(WindowsFileAccess, ListsReadsAndWritesBeyondMaxPath) {
  TempFolder folder;
  const std::filesystem::path deep = makeDeepFolder(folder.path());
  const std::wstring prefixed = L"\\\\?\\" + deep.wstring();
  writeWide(prefixed + L"\\caf\u00e9.TextGrid", "bytes");
  // Taken from `deep`, not `prefixed`: the layer gets the plain long path and has to cope with its
  // length by itself.
  const std::u8string text = deep.u8string();
  const std::string dir = std::string(text.begin(), text.end()) + "\\";

  EXPECT_EQ(pathKind(dir), PathKind::folder);
  const Result<std::vector<std::string>> listed = listFolder(dir);
  ASSERT_EQ(whyFailed(listed), "");
  EXPECT_EQ(*listed, std::vector<std::string>{"caf\xc3\xa9.TextGrid"});
  std::string bytes;
  EXPECT_EQ(whyFailed(readWholeFile(dir + "caf\xc3\xa9.TextGrid", bytes)), "");
  EXPECT_EQ(bytes, "bytes");
  const Result<std::FILE*> file = openForWriting(dir + "measures.csv");
  ASSERT_EQ(whyFailed(file), "");
  std::fputs("table", *file);
  std::fclose(*file);
  // Looks for the file through the prefixed form, which shows that it was created at the full path
  // and not under a shortened one.
  EXPECT_NE(GetFileAttributesW((prefixed + L"\\measures.csv").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsFileAccess, TableEncodingIsTheAnsiCodePage) {
  struct Row {
    UINT codePage;  // 0: the same on every code page
    std::string name;
    std::optional<std::string> table;
  };
  // An expected nullopt means that the name has no exact form in the code page, or is not valid
  // UTF-8. The same name can differ by page: the two Japanese characters fail on 1252 but become
  // four bytes on 932.
  const std::vector<Row> rows = {
      {0, "s01 (2).TextGrid", "s01 (2).TextGrid"},
      {0, "", ""},
      {0, "bad \xff UTF-8", std::nullopt},
      {1252, "caf\xc3\xa9", "caf\xe9"},
      {1252, "\xc3\xb1\xc3\xbc\xc3\x9f", "\xf1\xfc\xdf"},
      {1252, "\xe2\x82\xac", "\x80"},
      // No best fit: "ă" must not become "a", nor "Ω" become "O".
      {1252, "\xc4\x83", std::nullopt},
      {1252, "\xce\xa9", std::nullopt},
      {1252, "\xe6\x97\xa5\xe6\x9c\xac", std::nullopt},
      {1252, "\xf0\x9f\x99\x82", std::nullopt},
      {932, "\xe6\x97\xa5\xe6\x9c\xac", "\x93\xfa\x96\x7b"},
      {932, "\xf0\x9f\x99\x82", std::nullopt},
  };
  // The code page belongs to the running system, so one run can check only the rows for that page
  // and those marked 0.
  const UINT acp = GetACP();
  int checked = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.codePage != 0 && row.codePage != acp) {
      // A printed note instead of GTEST_SKIP, which would leave the test and drop the remaining
      // rows.
      std::printf("[  NOTE    ] code page %u, not %u: row \"%s\" not checked\n", acp, row.codePage,
                  row.name.c_str());
      continue;
    }
    EXPECT_EQ(toTableEncoding(row.name), row.table);
    ++checked;
  }
  // Three rows run on every code page, so more than three proves that rows for this page were
  // reached: 10 run on 1252 and 5 on 932. Other pages have no rows of their own and are exempt.
  if (acp == 1252 || acp == 932) {
    EXPECT_GT(checked, 3);
  }
}

}  // namespace
}  // namespace fluency
