// SPDX-License-Identifier: MIT
#include "common/file_access.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "common/windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fluency {

namespace {

// On Windows readWholeFile gives this text for a folder, elsewhere for whatever fstat shows to be
// other than a regular file.
constexpr const char* kNotRegular = "is not a regular file, so it cannot be read as a data file";

}  // namespace

std::string entryPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // The empty text is the current folder, whose entries are their names alone.
  const bool separated = folder.empty() || folder.back() == '/' || folder.back() == '\\';
#ifdef _WIN32
  const bool drive = !folder.empty() && folder.back() == ':';
#else
  const bool drive = false;
#endif
  // "data" and "s01" give "data/s01", and "data/" gives the same. On Windows "C:" gives "C:s01",
  // since a slash there would change the drive's current folder into its root.
  if (!separated && !drive) path += '/';
  path += name;
  return path;
}

#ifndef _WIN32

Result<void> readWholeFile(const std::string& path, std::string& bytes) {
  // Without O_NONBLOCK, opening a named pipe that nobody writes to would wait here, before fstat
  // could tell that it is no regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failureText(std::string("cannot be opened (") + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failureText(kNotRegular);
  }
  bytes.clear();
  // One byte more than the file's size, so that one read can show the end: 100 bytes are read into
  // a buffer of 101, which stays unfilled, and the loop ends without a second read.
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    // The buffer is full only when the file held more than fstat said. Doubling it keeps the
    // number of resizes small however far the file grows.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      // A signal interrupted the call before it read anything, so the same read is tried again.
      if (errno == EINTR) continue;
      // Kept before close, which may set errno itself.
      const int error = errno;
      ::close(fd);
      bytes.resize(filled);
      return failureText(std::string("cannot be read (") + std::strerror(error) + ")");
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    // A regular file reads short only at its end: no further read to hear so (a system call
    // per file saved); a file that grew since fstat fills the buffer and is read on.
    if (filled < bytes.size()) break;
  }
  ::close(fd);
  // Cuts off the spare byte, and also the rest of the buffer when the file shrank after fstat.
  bytes.resize(filled);
  return {};
}

Result<std::vector<std::string>> listFolder(const std::string& folder) {
  // readdir hands each name over as it stands: no path is built and taken apart per entry.
  DIR* const dir = ::opendir(folder.c_str());
  if (dir == nullptr) return failureText(std::strerror(errno));
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Clearing it before each call is what lets the test after the loop tell the two apart.
    errno = 0;
    const dirent* const entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Read before closedir, which could overwrite it. On an error the names gathered so far are
  // dropped, so that a partial listing is not taken for the whole folder.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return failureText(std::strerror(error));
  return names;
}

PathKind pathKind(const std::string& path) {
  std::error_code ec;
  // Follows links, so a link to a folder counts as a folder. This form does not throw; a path that
  // cannot be resolved comes out as missing.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return PathKind::missing;
  return std::filesystem::is_directory(status) ? PathKind::folder : PathKind::other;
}

Result<std::FILE*> openForWriting(const std::string& path) {
  // Mode "wb" empties an existing file at once, and nothing is judged here; openJudgedForWriting
  // is the form that checks first. The caller has to close the file.
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return failureText(std::strerror(errno));
  return file;
}

Result<Entry> examineEntry(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself and not at what a link points to, so mayReplaceFile can see a
  // link and refuse it.
  if (::lstat(path.c_str(), &st) != 0) {
    // Nothing at the path is an answer, not a failure: callers may go on to create the file.
    if (errno == ENOENT) return Entry{};
    return failureText(std::strerror(errno));
  }
  Entry entry;
  // Device and inode together tell one file from another whatever its name. openJudgedForWriting
  // compares them with the file it opened.
  entry.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  if (S_ISREG(st.st_mode)) {
    entry.kind = EntryKind::regularFile;
  } else if (S_ISLNK(st.st_mode)) {
    entry.kind = EntryKind::link;
  } else if (S_ISDIR(st.st_mode)) {
    entry.kind = EntryKind::folder;
  } else if (S_ISFIFO(st.st_mode)) {
    entry.kind = EntryKind::pipe;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    entry.kind = EntryKind::device;
  } else {
    entry.kind = EntryKind::otherKind;
  }
  return entry;
}

Result<void> mayWriteWithoutWriting(const std::string& path, const Entry& judged) {
  // Creating a name is a write to its folder, so for a missing file the folder's permission is the
  // one that counts.
  const std::string target = judged.kind == EntryKind::missing ? folderOf(path) : path;
  // AT_EACCESS asks with the effective user and group, as open does; by default faccessat would
  // ask with the real ones.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return failureText(std::strerror(errno));
  }
  return {};
}

Result<std::FILE*> openJudgedForWriting(const std::string& path, const Entry& judged) {
  int fd = -1;
  if (judged.kind == EntryKind::missing) {
    // Created exclusively: whatever appeared there meanwhile, a link included, stays as it is.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failureText(std::strerror(errno));
  } else {
    // O_NOFOLLOW makes the open fail when a link has taken the place of the judged file. O_TRUNC
    // is absent on purpose: the content must stay until the identity has been confirmed. With
    // O_NONBLOCK a pipe put in its place cannot hold up the open.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failureText(std::strerror(errno));
    struct stat st {};
    // fstat asks about the file that is now open, so a later change of the path cannot alter the
    // answer. A file of the same name but another inode fails the comparison and keeps its
    // content.
    const bool same =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} ==
            judged.identity;
    if (!same) {
      ::close(fd);
      return failureText("another file took its place while it was being opened");
    }
    // The old content goes only here, after the identity check. O_NONBLOCK served the open alone
    // and is taken off before the stream is used.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::ftruncate(fd, 0) != 0 || flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fd);
      return failureText(std::strerror(error));
    }
  }
  // From here the stream owns the descriptor and closing it closes both; if fdopen fails, the
  // descriptor must still be closed by hand. Unlike fopen, fdopen does not empty the file for
  // "wb".
  std::FILE* const file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    return failureText(std::strerror(error));
  }
  return file;
}

namespace {

/// A new file of its own beside path, created exclusively; its path goes to tempPath.
Result<std::FILE*> createTempBeside(const std::string& path, std::string& tempPath) {
  // Shared by all threads of the process: each attempt draws a new number, so two writers at once
  // do not pick the same name. The process id in the name keeps separate processes apart.
  static std::atomic<unsigned> counter{0};
  // The temporary file goes into the target's own folder, because a rename cannot cross file
  // systems. For "out/t.csv" the prefix is "out/" and a name could be "out/.talvex-4711-0.tmp".
  const std::string prefix = path.substr(0, path.size() - fileNameOf(path).size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = prefix + ".talvex-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0666);
    // The name may be left over from an earlier process with the same id. It is not touched; the
    // next number is tried, up to 100 times in all.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return failureText(std::strerror(errno));
    std::FILE* const file = ::fdopen(fd, "wb");
    // The file already exists by now, so it is removed here: callers treat a failure as having
    // nothing to clean up.
    if (file == nullptr) {
      const int error = errno;
      ::close(fd);
      ::unlink(tempPath.c_str());
      return failureText(std::strerror(error));
    }
    return file;
  }
  return failureText(std::strerror(EEXIST));
}

/// Moves from to to unless to exists; errno EEXIST when it does.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(__linux__)
  // Test and move are one step for the system, so no file can appear between them and be
  // overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL and ENOSYS say that the file system or the kernel lacks this move, and the link below
  // takes over. Other errors, EEXIST among them, stay in errno for alreadyExists and
  // lastSystemError.
  if (errno != EINVAL && errno != ENOSYS) return false;
#elif defined(__APPLE__)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return true;
  if (errno != ENOTSUP) return false;
#endif
  // A file system without such a move: a second name that must be new, then the first one
  // goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  // Once link has succeeded, to names the complete file, so the move counts as done whatever
  // unlink returned.
  return true;
}

bool moveReplacing(const std::string& from, const std::string& to) {
  // rename swaps the name in one step: whoever opens to finds either the old file or the new one,
  // not a half-written one.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// fsync covers what the system has received, not what the stream still buffers, so the caller must
// call fflush first.
bool flushToDisk(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

// Reads errno as the failed call left it, so it has to be called before any further system call.
std::string lastSystemError() { return std::strerror(errno); }

bool alreadyExists() { return errno == EEXIST; }

}  // namespace

// Names are bytes here and go into the table unchanged, so this version always has a result; the
// Windows one may not.
std::optional<std::string> toTableEncoding(const std::string& name) { return name; }

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

#else  // _WIN32

// Windows: every path is UTF-8 inside the program and UTF-16 at the wide API, so that any
// name the file system holds can be reached whatever the system's code page.

bool toWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  // The system's conversion refuses a length of 0, so the empty text is handled apart; otherwise
  // it would look like invalid UTF-8.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  // The first call measures and the second fills. With MB_ERR_INVALID_CHARS malformed UTF-8 fails
  // instead of turning into replacement characters, which would name a different file.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                             length) == length;
}

std::string toUtf8(const wchar_t* wide, std::size_t count) {
  // As in toWide, the system's conversion would report a length of 0 as an error.
  if (count == 0) return {};
  const int size = static_cast<int>(count);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), length, nullptr, nullptr);
  return text;
}

std::wstring longPathForm(const std::wstring& path) {
  // MAX_PATH is 260, so a path of up to 247 characters passes through unchanged, and one of 248 or
  // more gets the prefixed form.
  constexpr std::size_t kShortEnough = MAX_PATH - 12;
  if (path.size() < kShortEnough) return path;
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  // The prefixed form is taken as it stands: no "/" for "\", no "." or "..", no relative
  // part. GetFullPathNameW makes the full path that the short form would have meant ("C:name"
  // on drive C's current folder included).
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  // When no full path can be made, the path goes back as it came, and the call that uses it
  // reports the error.
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  // On success the length leaves out the final null and is therefore below needed. A larger value
  // means that the full path grew between the two calls, for example through a change of the
  // current folder.
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  // A network path swaps its two leading backslashes for the UNC prefix: \\server\share becomes
  // \\?\UNC\server\share. A drive path is merely prefixed.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool toSystemPath(const std::string& path, std::wstring& wide) {
  if (!toWide(path, wide)) return false;
  wide = longPathForm(wide);
  return true;
}

namespace {

/// The system's text for a Windows error code, in UTF-8, without the final period and line end.
std::string systemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the text, which LocalFree returns below.
  // IGNORE_INSERTS is needed because no arguments are passed for messages that hold placeholders
  // such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = toUtf8(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // A code for which the system has no text still gives a message, with its number.
  if (text.empty()) text = "Windows error " + std::to_string(error);
  return text;
}

constexpr const char* kNotUtf8 = "the path is not valid UTF-8 text";

}  // namespace

Result<void> readWholeFile(const std::string& path, std::string& bytes) {
  std::wstring wide;
  if (!toSystemPath(path, wide)) {
    return failureText(std::string("cannot be opened (") + kNotUtf8 + ")");
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // Asked before the open, which would give no more than a permission error for a folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return failureText(kNotRegular);
  }
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) {
    return failureText(std::string("cannot be opened (") + std::strerror(errno) + ")");
  }
  bytes.clear();
  const __int64 size = _filelengthi64(_fileno(file));
  // The size merely saves reallocations. Reading goes on until fread returns nothing, so an
  // unknown size or a file that grows does not cut the content short.
  if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 14];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  // Kept before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (failed) return failureText(std::string("cannot be read (") + std::strerror(error) + ")");
  return {};
}

Result<std::vector<std::string>> listFolder(const std::string& folder) {
  std::wstring pattern;
  if (!toWide(entryPath(folder, "*"), pattern)) return failureText(kNotUtf8);
  pattern = longPathForm(pattern);
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The root of an empty drive lists nothing, not even "." and "..".
    if (error == ERROR_FILE_NOT_FOUND) return names;
    return failureText(systemMessage(error));
  }
  // Changes only when FindNextFileW fails, since the loop's condition asks GetLastError in that
  // case alone. After the loop, any other value means that the listing broke off early.
  DWORD error = ERROR_NO_MORE_FILES;
  do {
    const std::wstring_view name(entry.cFileName);
    // In a do-while loop, continue jumps to the condition, so the search still moves on to the
    // next entry.
    if (name == L"." || name == L"..") continue;
    names.push_back(toUtf8(name.data(), name.size()));
  } while (FindNextFileW(search, &entry) != 0 || (error = GetLastError()) != ERROR_NO_MORE_FILES);
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return failureText(systemMessage(error));
  return names;
}

PathKind pathKind(const std::string& path) {
  std::wstring wide;
  // A path that is not valid UTF-8 cannot be turned into a system path, so it is reported as
  // missing.
  if (!toSystemPath(path, wide)) return PathKind::missing;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder : PathKind::other;
}

Result<std::FILE*> openForWriting(const std::string& path) {
  std::wstring wide;
  if (!toSystemPath(path, wide)) return failureText(std::strerror(EINVAL));
  // The C runtime says only "Permission denied" for a folder in the way; say what it is.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return failureText(std::strerror(EISDIR));
  }
  std::FILE* const file = _wfopen(wide.c_str(), L"wb");
  if (file == nullptr) return failureText(std::strerror(errno));
  return file;
}

namespace {

/// The identity and the kind of the open file handle.
bool identityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) == 0) return false;
  identity.device = info.dwVolumeSerialNumber;
  // The index comes in two halves of 32 bits: high 1 and low 5 give 4294967296 + 5 = 4294967301.
  // The cast comes before the shift, because shifting a 32-bit value by 32 is undefined.
  identity.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

Result<Entry> examineEntry(const std::string& path) {
  std::wstring wide;
  if (!toSystemPath(path, wide)) return failureText(kNotUtf8);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  Entry entry;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Only these two codes say that nothing is there. After any other error the handle below gets
    // its chance to tell more.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return entry;
    // A device (NUL, CON, COM1) has no attributes of a file but opens all the same.
  }
  // Opened for nothing but its identity: neither a link (a reparse point) is followed nor
  // anything read.
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return entry;
    // With neither attributes nor a handle nothing is known of the entry, so this is a failure and
    // not a guess at its kind.
    if (attributes == INVALID_FILE_ATTRIBUTES) return failureText(systemMessage(error));
    // The attributes alone still tell the kind, while the identity keeps its default value;
    // openJudgedForWriting accepts that value without a comparison. The link test comes first
    // because a link to a folder carries both attributes.
    entry.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::link
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::folder
                                                                  : EntryKind::regularFile;
    return entry;
  }
  const DWORD type = GetFileType(handle);
  const bool known = identityOf(handle, entry.identity);
  CloseHandle(handle);
  // The handle's type is asked before the attributes, since a device or a pipe need not have any
  // that fit a file.
  if (type == FILE_TYPE_CHAR) {
    entry.kind = EntryKind::device;
  } else if (type == FILE_TYPE_PIPE) {
    entry.kind = EntryKind::pipe;
  } else if (attributes == INVALID_FILE_ATTRIBUTES || !known) {
    entry.kind = EntryKind::otherKind;
  } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    entry.kind = EntryKind::link;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    entry.kind = EntryKind::folder;
  } else {
    entry.kind = EntryKind::regularFile;
  }
  return entry;
}

Result<void> mayWriteWithoutWriting(const std::string& path, const Entry& judged) {
  // Windows tells no more than a read-only file before a write is tried; a folder that may
  // not be written fails the run's own creation.
  if (judged.kind == EntryKind::missing) return {};
  std::wstring wide;
  if (!toSystemPath(path, wide)) return failureText(kNotUtf8);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return failureText(std::strerror(EACCES));
  }
  return {};
}

Result<std::FILE*> openJudgedForWriting(const std::string& path, const Entry& judged) {
  std::wstring wide;
  if (!toSystemPath(path, wide)) return failureText(std::strerror(EINVAL));
  int fd = -1;
  if (judged.kind == EntryKind::missing) {
    // _O_EXCL makes the call fail when something has appeared at the path since it was judged
    // missing.
    if (_wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0) {
      return failureText(std::strerror(errno));
    }
  } else {
    // Opened without _O_TRUNC, so that a file which turns out to be another one keeps its content.
    if (_wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_BINARY, _SH_DENYNO, 0) != 0) {
      return failureText(std::strerror(errno));
    }
    const intptr_t os = _get_osfhandle(fd);
    FileIdentity identity;
    // A file that another program held open without sharing was judged without its identity.
    const bool same = os != -1 && GetFileType(reinterpret_cast<HANDLE>(os)) == FILE_TYPE_DISK &&
                      identityOf(reinterpret_cast<HANDLE>(os), identity) &&
                      (identity == judged.identity || judged.identity == FileIdentity{});
    if (!same) {
      _close(fd);
      return failureText("another file took its place while it was being opened");
    }
    // The old content is cut off only now that the open file is known to be the judged one.
    if (_chsize_s(fd, 0) != 0) {
      const int error = errno;
      _close(fd);
      return failureText(std::strerror(error));
    }
  }
  // On success the stream owns the descriptor; on failure it is still closed by hand.
  std::FILE* const file = _fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    _close(fd);
    return failureText(std::strerror(error));
  }
  return file;
}

namespace {

// The Windows code of the last failed move, kept because these calls do not report through errno.
// lastSystemError prefers it to errno whenever it is not 0.
DWORD lastMoveError = 0;

Result<std::FILE*> createTempBeside(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = path.substr(0, path.size() - fileNameOf(path).size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = prefix + ".talvex-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(counter.fetch_add(1)) + ".tmp";
    std::wstring wide;
    if (!toSystemPath(tempPath, wide)) return failureText(kNotUtf8);
    int fd = -1;
    if (_wsopen_s(&fd, wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                  _S_IREAD | _S_IWRITE) != 0) {
      // Only a name already in use is worth another number; a full disk or a missing folder would
      // fail the same way each time.
      if (errno == EEXIST) continue;
      return failureText(std::strerror(errno));
    }
    std::FILE* const file = _fdopen(fd, "wb");
    if (file == nullptr) {
      const int error = errno;
      _close(fd);
      _wunlink(wide.c_str());
      return failureText(std::strerror(error));
    }
    return file;
  }
  return failureText(std::strerror(EEXIST));
}

bool moveFile(const std::string& from, const std::string& to, DWORD flags) {
  std::wstring wideFrom;
  std::wstring wideTo;
  if (!toSystemPath(from, wideFrom) || !toSystemPath(to, wideTo)) {
    // Set by hand: no move was tried, so GetLastError would not speak of this failure.
    lastMoveError = ERROR_INVALID_NAME;
    return false;
  }
  // WRITE_THROUGH returns only when the move has reached the disk. Copying is not allowed by the
  // flags, so a move to another volume fails instead of becoming a copy that could stop halfway.
  if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  lastMoveError = GetLastError();
  return false;
}

bool moveWithoutReplacing(const std::string& from, const std::string& to) {
  return moveFile(from, to, 0);
}

bool moveReplacing(const std::string& from, const std::string& to) {
  return moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
}

bool flushToDisk(std::FILE* file) {
  // _commit reports through errno, so an older move's code is cleared first; lastSystemError would
  // otherwise give that one.
  lastMoveError = 0;
  return _commit(_fileno(file)) == 0;
}

void removeFile(const std::string& path) {
  std::wstring wide;
  if (toSystemPath(path, wide)) _wunlink(wide.c_str());
}

std::string lastSystemError() {
  return lastMoveError != 0 ? systemMessage(lastMoveError) : std::string(std::strerror(errno));
}

bool alreadyExists() {
  return lastMoveError == ERROR_ALREADY_EXISTS || lastMoveError == ERROR_FILE_EXISTS;
}

}  // namespace

std::optional<std::string> toTableEncoding(const std::string& name) {
  std::wstring wide;
  if (!toWide(name, wide)) return std::nullopt;
  if (wide.empty()) return std::string();
  const UINT codePage = GetACP();
  // A system whose code page is UTF-8 takes the name as it is (and allows no flags below).
  if (codePage == CP_UTF8) return name;
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  // NO_BEST_FIT_CHARS forbids swapping a character for a similar one, and usedDefault tells when a
  // placeholder was needed. In both cases the table would hold another name than the file's, so
  // the caller gets no name at all.
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, text.data(), length,
                          nullptr, &usedDefault) != length ||
      usedDefault) {
    return std::nullopt;
  }
  return text;
}

std::string fileNameOf(const std::string& path) {
  // Both separators count, and the last of either kind decides: "a/b\t.csv" gives "t.csv". A path
  // that ends in a separator gives an empty name.
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  // "C:name" is the file name on drive C's current folder.
  if (start == 0 && path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    start = 2;
  }
  return path.substr(start);
}

#endif  // _WIN32

Result<std::string> readFileStart(const std::string& path, std::size_t maxBytes) {
  std::string bytes;
  // Asked first on every platform, so that a folder gets the same plain message everywhere.
  if (pathKind(path) == PathKind::folder) return failureText("is a folder");
#ifdef _WIN32
  std::wstring wide;
  if (!toSystemPath(path, wide)) return failureText(kNotUtf8);
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) return failureText(std::strerror(errno));
  bytes.resize(maxBytes);
  const std::size_t got = std::fread(bytes.data(), 1, maxBytes, file);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return failureText(std::strerror(error));
  // A file shorter than maxBytes gives just the bytes it has, and an empty one gives an empty
  // text, which is a success.
  bytes.resize(got);
  return bytes;
#else
  // Not blocking: a pipe or a device is no file that this program wrote, and may never end.
  // Nor through a link: what it names is not the file at path.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return failureText(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failureText("is not a regular file");
  }
  bytes.resize(maxBytes);
  std::size_t filled = 0;
  // One read may bring fewer bytes than asked for, so reading goes on until the buffer is full or
  // the file ends.
  while (filled < maxBytes) {
    const ssize_t got = ::read(fd, bytes.data() + filled, maxBytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return failureText(std::strerror(error));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
#endif
}

std::string folderOf(const std::string& path) {
  const std::string name = fileNameOf(path);
  std::string folder = path.substr(0, path.size() - name.size());
  // "out/t.csv" gives "out/", with its separator. A bare "t.csv" gives ".", because an empty text
  // would not name the current folder to the system calls.
  return folder.empty() ? std::string(".") : folder;
}

std::string comparableName(std::string_view name) {
  std::string compared(name);
#if defined(_WIN32) || defined(__APPLE__)
  // Only the letters A to Z are folded; other characters stay as they are. On systems other than
  // Windows and macOS the name comes back unchanged, so case counts there.
  for (char& c : compared) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
#endif
#ifdef _WIN32
  // "name:stream" and "name::$DATA" are parts of the file "name".
  if (const std::size_t colon = compared.find(':'); colon != std::string::npos) {
    compared.resize(colon);
  }
  // Windows drops dots and blanks at the end of a name. This runs after the stream is cut, so that
  // "T.csv.:x" first becomes "t.csv." and then "t.csv", equal to the plain name.
  while (!compared.empty() && (compared.back() == '.' || compared.back() == ' ')) {
    compared.pop_back();
  }
#endif
  return compared;
}

Result<Entry> mayReplaceFile(const std::string& path, const OwnFileTest& writtenByThisProgram,
                             std::string_view notWrittenText) {
  // The entry examined here is also what the caller gets back, so its identity dates from before
  // the content was read and can be compared when the file is opened.
  const Result<Entry> entry = examineEntry(path);
  if (!entry) return failureText("it cannot be examined (" + entry.failure().text + ")");
  switch (entry->kind) {
    case EntryKind::missing:
      return *entry;
    case EntryKind::link:
      return failureText(
          "it is a symbolic link, which is neither written through nor replaced; move it away, "
          "or choose another name");
    case EntryKind::folder:
      return failureText("it is a folder");
    case EntryKind::pipe:
      return failureText("it is a named pipe, not a file");
    case EntryKind::device:
      return failureText("it is a device, not a file");
    case EntryKind::otherKind:
      return failureText("it is not a regular file");
    case EntryKind::regularFile:
      break;
  }
  // Only the first kOwnFileProbe bytes are read, so the test has to recognise the program's files
  // by their beginning.
  const Result<std::string> start = readFileStart(path, kOwnFileProbe);
  if (!start) {
    return failureText("it cannot be read (" + start.failure().text +
                       "), so it cannot be told from a file of your own");
  }
  // An empty file has no content to lose, so it may be replaced without passing the test.
  if (start->empty() || writtenByThisProgram(*start)) return *entry;
  return failureText(std::string(notWrittenText));
}

Result<void> writeFileSafely(const std::string& path,
                             const std::function<Result<Entry>(const std::string&)>& judge,
                             const std::function<Result<void>(std::FILE*)>& writeContent) {
  // Judged once before anything is created, so a refused path leaves no temporary file and spares
  // the work of writing.
  if (const Result<Entry> judged = judge(path); !judged) return judged.failure();
  std::string tempPath;
  const Result<std::FILE*> created = createTempBeside(path, tempPath);
  if (!created) return created.failure();
  std::FILE* const file = *created;
  // Once the temporary file exists, every failure leaves through here. The diagnostic is built
  // before the call, so its text is already fixed when removeFile changes errno.
  const auto giveUp = [&](Diagnostic why) {
    removeFile(tempPath);
    return why;
  };
  Result<void> written = writeContent(file);
  errno = 0;
  // The order matters: fflush hands the buffer to the system, ferror catches a write that failed
  // earlier, and flushToDisk puts the bytes on the disk. Done before the move, this keeps a crash
  // from leaving the final name on unfinished content.
  if (written && (std::fflush(file) != 0 || std::ferror(file) != 0 || !flushToDisk(file))) {
    written = failureText(errno != 0 ? std::strerror(errno) : "write failed");
  }
  errno = 0;
  // The file is closed even after a failed write, and it must be closed before the move, which
  // Windows may refuse for an open file. An earlier failure keeps its own message.
  if (std::fclose(file) != 0 && written) {
    written = failureText(errno != 0 ? std::strerror(errno) : "write failed");
  }
  if (!written) return giveUp(written.failure());
  // Judged again at the move: the file at path may have come or changed while this one was
  // written, and only what the judgement allows is replaced.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Result<Entry> judged = judge(path);
    if (!judged) return giveUp(judged.failure());
    // An existing entry that the judgement allowed is replaced; a missing one takes the other
    // move, which cannot overwrite a file that appears in between.
    if (judged->kind != EntryKind::missing) {
      if (moveReplacing(tempPath, path)) return {};
      return giveUp(failureText(lastSystemError()));
    }
    if (moveWithoutReplacing(tempPath, path)) return {};
    // A file came to the path after it was judged missing, so the next round judges that file. Any
    // other error would not go away by trying again.
    if (!alreadyExists()) return giveUp(failureText(lastSystemError()));
  }
  return giveUp(failureText("other files keep appearing under its name"));
}

// Works in two passes: the first decodes the name and marks the bytes that may not show, the
// second writes the text. The result is valid UTF-8 without control characters, whatever bytes the
// name holds.
std::string displayName(std::string_view name) {
  const std::size_t size = name.size();
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  // Which bytes show as \xHH: those of no valid UTF-8 sequence and those of a control
  // character (C0, DEL and C1).
  std::vector<bool> escaped(size, false);
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t code = 0;
    // The first byte fixes the length and gives the top bits of the code. A stray continuation
    // byte, 0xC0, 0xC1 and everything from 0xF5 up match no branch, so length stays 0 and the byte
    // is invalid.
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    }
    // The length is held against the end of the name first, so a sequence cut short there is
    // invalid and the loop below does not read past it.
    bool valid = length > 0 && i + length <= size;
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC starts with 0x02, becomes 0x82 and then
      // 0x20AC, the euro sign.
      code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if (valid && ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
                  (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) {
      valid = false;
    }
    if (!valid) {
      // Only this one byte is marked and decoding starts again at the next, so a broken sequence
      // does not swallow what follows: C3 41 shows as \xC3A.
      escaped[i] = true;
      ++i;
      continue;
    }
    // All bytes of the character are marked, not just the first: U+0085 is stored as C2 85 and
    // shows as \xC2\x85.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      for (std::size_t k = 0; k < length; ++k) escaped[i + k] = true;
    }
    i += length;
  }
  std::string shown;
  shown.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (escaped[i]) {
      constexpr const char* kHex = "0123456789ABCDEF";
      shown += "\\x";
      // The upper four bits give the first digit and the lower four the second: 0x0A shows as
      // \x0A.
      shown += kHex[byte(i) >> 4];
      shown += kHex[byte(i) & 0x0F];
      continue;
    }
    shown += name[i];
    // A backslash is doubled only where it could be misread as the start of an escape. A name that
    // really holds the four characters \x41 shows as \\x41, while "a\b" stays as it is.
    if (name[i] == '\\' && i + 1 < size &&
        (escaped[i + 1] || name[i + 1] == 'x' || name[i + 1] == '\\')) {
      shown += '\\';
    }
  }
  return shown;
}

#ifdef _WIN32
namespace {

/// The identity of what the path names, a link followed; false when it cannot be opened.
bool followedIdentity(const std::string& path, FileIdentity& identity) {
  // Separators at the end are cut from this copy only while more than three characters remain:
  // "C:\" must keep its own, since "C:" would mean the drive's current folder.
  std::string text = path;
  while (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
  std::wstring wide;
  if (!toSystemPath(text, wide)) return false;
  // Without FILE_FLAG_OPEN_REPARSE_POINT the system follows a link to its target, unlike in
  // examineEntry. BACKUP_SEMANTICS is what allows a folder to be opened.
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = identityOf(handle, identity);
  CloseHandle(handle);
  return known;
}

}  // namespace

bool samePlace(const std::string& a, const std::string& b) {
  // The volume and the file index: what the C++ library compares here is not reliable.
  FileIdentity first;
  FileIdentity second;
  // When either path cannot be opened the answer is false, so two missing paths do not count as
  // one place, even with the same text.
  return followedIdentity(a, first) && followedIdentity(b, second) && first == second;
}
#else
bool samePlace(const std::string& a, const std::string& b) {
  // UTF-8 text on every platform: std::filesystem takes a narrow string in the code page.
  const auto fsPath = [](const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  };
  std::error_code ec;
  // With ec an error gives false instead of an exception; a path that does not exist is therefore
  // not the same place as any other.
  return std::filesystem::equivalent(fsPath(a), fsPath(b), ec) && !ec;
}
#endif

}  // namespace fluency
