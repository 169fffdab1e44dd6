// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"

namespace fluency {

// The file system as the run uses it. Paths and names are UTF-8 text everywhere in the
// program; only this layer speaks the platform's own form of them.

/// Reads the regular file at path whole into bytes, whose memory it reuses. Fails with why it
/// could not be read (a text that names no file).
Result<void> readWholeFile(const std::string& path, std::string& bytes);

/// The path of the entry name of the folder: the folder text, then "/" unless the text ends
/// in "/" or "\\" already (or, on Windows, in ":", as "C:" names the current folder of drive
/// C), then the name; the empty text gives the name alone. The folder text is kept as the user gave
/// it everywhere else.
std::string entryPath(std::string_view folder, std::string_view name);

/// The entry names of the folder, in the order of the platform's listing, without "." and
/// "..", or why the folder could not be listed.
Result<std::vector<std::string>> listFolder(const std::string& folder);

/// What the folder text names: a folder, something else, or nothing.
enum class PathKind { folder, other, missing };
PathKind pathKind(const std::string& path);

/// Opens path for writing bytes, replacing any earlier file; or why it cannot be (the system's
/// text for the error). The caller closes the file. The program's outputs go through
/// writeFileSafely or openJudgedForWriting instead.
Result<std::FILE*> openForWriting(const std::string& path);

/// How an existing file is known however its path is spelt: the device (on Windows the
/// volume) that holds it and its number there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// What stands at a path, seen without following a link at its end.
enum class EntryKind { missing, regularFile, link, folder, pipe, device, otherKind };
struct Entry {
  EntryKind kind = EntryKind::missing;
  FileIdentity identity;  ///< for an existing entry
};

/// What stands at path; fails with the system's text when that cannot be told (a folder on
/// the way that may not be entered, say).
Result<Entry> examineEntry(const std::string& path);

/// Tells from the first bytes of an existing file whether this program wrote it as the kind
/// of file about to replace it.
using OwnFileTest = std::function<bool(std::string_view start)>;

/// How many bytes of an existing file OwnFileTest is shown.
inline constexpr std::size_t kOwnFileProbe = 4096;

/// The one judgement of whether this program may put a file of its own at path: what stands
/// there (a missing entry, or a regular file with its identity), or why not. Allowed are a
/// missing file, an empty regular file, and a regular file that writtenByThisProgram
/// recognises. Refused are links (dangling ones too), folders, pipes, devices, files that
/// cannot be read, and every other existing file, whose refusal is notWrittenText. Nothing is
/// followed, nothing blocks. A refusal's text completes "... over PATH: ".
Result<Entry> mayReplaceFile(const std::string& path, const OwnFileTest& writtenByThisProgram,
                             std::string_view notWrittenText);

/// Fails with why a file could not be written at path without writing anything: the folder,
/// or the existing file the judgement allowed, may not be written (a read-only folder or
/// mount). The system's text for the error.
Result<void> mayWriteWithoutWriting(const std::string& path, const Entry& judged);

/// Opens path for writing in place, as judged by mayReplaceFile: a missing one is created
/// anew (and fails if anything appeared there meanwhile); an existing one is opened without
/// following a link or blocking, must still be the same regular file, and is emptied. The
/// caller closes the file. Fails with the system's text for the error.
Result<std::FILE*> openJudgedForWriting(const std::string& path, const Entry& judged);

/// Writes a file at path safely: writeContent fills a new file created beside path (never
/// through a link), which is then moved to path. judge is asked again just before the move,
/// and the move never replaces a file that appeared meanwhile unless judge allows it. On any
/// failure (judge's, writeContent's, the system's) nothing is left behind and path is
/// untouched. The failure is judge's, writeContent's, or the system's text.
Result<void> writeFileSafely(const std::string& path,
                             const std::function<Result<Entry>(const std::string&)>& judge,
                             const std::function<Result<void>(std::FILE*)>& writeContent);

/// At most maxBytes from the start of the regular file at path (fewer for a shorter file), or
/// why it could not be read (a folder, a device, a pipe or a link is not read).
Result<std::string> readFileStart(const std::string& path, std::size_t maxBytes);

/// The name as it shows in the table, the log and on a terminal: valid UTF-8 without control
/// characters. A name that already is one shows unchanged. Otherwise each byte that is no
/// part of valid UTF-8 and each control character (below U+0020, and U+007F) shows as \xHH
/// (two upper-case hex digits), and a "\" that comes before an "x", a "\" or such an escape
/// is doubled, so that two names never show alike.
std::string displayName(std::string_view name);

/// True when the two paths name the same existing folder (or file), however they are written.
bool samePlace(const std::string& a, const std::string& b);

/// The folder that holds path, as a path that can be opened: "." for a bare name.
std::string folderOf(const std::string& path);

/// A file name as the file system compares it: on Windows and macOS, whose file systems
/// ignore case, in ASCII lower case; on Windows also without the trailing dots and blanks
/// that the system drops, and without a stream suffix (":$DATA"). Elsewhere unchanged.
std::string comparableName(std::string_view name);

/// The text of a file name in the table's encoding: the platform's narrow encoding. nullopt
/// when the name holds a character that the encoding cannot represent.
std::optional<std::string> toTableEncoding(const std::string& name);

/// The last component of a path.
std::string fileNameOf(const std::string& path);

}  // namespace fluency
