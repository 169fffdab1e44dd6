// SPDX-License-Identifier: MIT
#pragma once

// The Windows API, and the conversions between the program's UTF-8 and its UTF-16.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>

namespace fluency {

/// UTF-8 to UTF-16; false when the text is not valid UTF-8.
bool toWide(const std::string& text, std::wstring& wide);

/// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(const wchar_t* wide, std::size_t count);

}  // namespace fluency
#endif
