// SPDX-License-Identifier: MIT
#include "cli/console_text.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>

#include <string>

#include "common/windows_text.h"
#endif

namespace fluency {

namespace {

/// The error of the first write to standard output that failed, 0 while none has.
int stdoutError = 0;

}  // namespace

void writeText(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
#ifdef _WIN32
  const intptr_t os = _get_osfhandle(_fileno(stream));
  const HANDLE handle = os == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  std::wstring wide;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 &&
      toWide(std::string(text), wide)) {
    // What the stream holds goes first, so that the order stays.
    std::fflush(stream);
    const wchar_t* next = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(left < 16384 ? left : 16384);
      if (WriteConsoleW(handle, next, chunk, &written, nullptr) == 0 || written == 0) break;
      next += written;
      left -= written;
    }
    return;
  }
#endif
  errno = 0;
  const bool shortWrite = std::fwrite(text.data(), 1, text.size(), stream) != text.size();
  // The stream's error flag comes with the write that failed, and errno with it.
  if ((shortWrite || std::ferror(stream) != 0) && stream == stdout && stdoutError == 0) {
    stdoutError = errno != 0 ? errno : EIO;
  }
}

void flushText(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0 && stream == stdout && stdoutError == 0) {
    stdoutError = errno != 0 ? errno : EIO;
  }
}

int statusAfterOutput(std::string_view program, int status) {
  flushText(stdout);
  if (std::ferror(stdout) == 0 && stdoutError == 0) return status;
  const char* why = std::strerror(stdoutError != 0 ? stdoutError : EIO);
  std::fprintf(stderr, "%.*s: write error: %s\n", static_cast<int>(program.size()), program.data(),
               why);
  return 2;
}

}  // namespace fluency
