// SPDX-License-Identifier: MIT
#include "cli/console_text.h"

#ifdef _WIN32
#include <io.h>

#include <string>

#include "common/windows_text.h"
#endif

namespace fluency {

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
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace fluency
