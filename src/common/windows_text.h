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

/// A path in the form the wide file functions take at any length. A path of MAX_PATH - 12
/// characters or more (the limit of a folder's own path) becomes its full form with the
/// \\?\ prefix (\\?\UNC\ for a share), which is free of the MAX_PATH limit even where the
/// system does not allow long paths; a shorter path, or one already in that form, stays as it
/// is.
std::wstring longPathForm(const std::wstring& path);

/// UTF-8 path text to the form of longPathForm; false when the text is not valid UTF-8.
bool toSystemPath(const std::string& path, std::wstring& wide);

}  // namespace fluency
#endif
