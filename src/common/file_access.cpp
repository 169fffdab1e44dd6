// SPDX-License-Identifier: MIT
#include "common/file_access.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>

#include "common/windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fluency {

namespace {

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
  if (!separated && !drive) path += '/';
  path += name;
  return path;
}

#ifndef _WIN32

Result<void> readWholeFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failureText(std::string("cannot be opened (") + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failureText(kNotRegular);
  }
  bytes.clear();
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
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
  bytes.resize(filled);
  return {};
}

Result<std::vector<std::string>> listFolder(const std::string& folder) {
  // readdir hands each name over as it stands: no path is built and taken apart per entry.
  DIR* const dir = ::opendir(folder.c_str());
  if (dir == nullptr) return failureText(std::strerror(errno));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* const entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return failureText(std::strerror(error));
  return names;
}

PathKind pathKind(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return PathKind::missing;
  return std::filesystem::is_directory(status) ? PathKind::folder : PathKind::other;
}

Result<std::FILE*> openForWriting(const std::string& path) {
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return failureText(std::strerror(errno));
  return file;
}

std::optional<std::string> toTableEncoding(const std::string& name) { return name; }

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

#else  // _WIN32

// Windows: every path is UTF-8 inside the program and UTF-16 at the wide API, so that any
// name the file system holds can be reached whatever the system's code page.

bool toWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                             length) == length;
}

std::string toUtf8(const wchar_t* wide, std::size_t count) {
  if (count == 0) return {};
  const int size = static_cast<int>(count);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), length, nullptr, nullptr);
  return text;
}

std::wstring longPathForm(const std::wstring& path) {
  constexpr std::size_t kShortEnough = MAX_PATH - 12;
  if (path.size() < kShortEnough) return path;
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  // The prefixed form is taken as it stands: no "/" for "\", no "." or "..", no relative
  // part. GetFullPathNameW makes the full path that the short form would have meant ("C:name"
  // on drive C's current folder included).
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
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
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return failureText(kNotRegular);
  }
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) {
    return failureText(std::string("cannot be opened (") + std::strerror(errno) + ")");
  }
  bytes.clear();
  const __int64 size = _filelengthi64(_fileno(file));
  if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[1 << 14];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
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
  DWORD error = ERROR_NO_MORE_FILES;
  do {
    const std::wstring_view name(entry.cFileName);
    if (name == L"." || name == L"..") continue;
    names.push_back(toUtf8(name.data(), name.size()));
  } while (FindNextFileW(search, &entry) != 0 || (error = GetLastError()) != ERROR_NO_MORE_FILES);
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return failureText(systemMessage(error));
  return names;
}

PathKind pathKind(const std::string& path) {
  std::wstring wide;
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

std::optional<std::string> toTableEncoding(const std::string& name) {
  std::wstring wide;
  if (!toWide(name, wide)) return std::nullopt;
  if (wide.empty()) return std::string();
  const UINT codePage = GetACP();
  // A system whose code page is UTF-8 takes the name as it is (and allows no flags below).
  if (codePage == CP_UTF8) return name;
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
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
  bytes.resize(got);
  return bytes;
#else
  // Not blocking: a pipe or a device is no file that this program wrote, and may never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failureText(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failureText("is not a regular file");
  }
  bytes.resize(maxBytes);
  std::size_t filled = 0;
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

bool samePlace(const std::string& a, const std::string& b) {
  // UTF-8 text on every platform: std::filesystem takes a narrow string in the code page.
  const auto fsPath = [](const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  };
  std::error_code ec;
  return std::filesystem::equivalent(fsPath(a), fsPath(b), ec) && !ec;
}

}  // namespace fluency
