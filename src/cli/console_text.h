// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string_view>

namespace fluency {

/// Writes UTF-8 text to a standard stream. On Windows a stream that is a console gets the
/// text as UTF-16 through the console's own wide output, so that every character shows
/// whatever the console's code page; a redirected stream (a file, a pipe), like any stream
/// elsewhere, gets the UTF-8 bytes unchanged.
void writeText(std::FILE* stream, std::string_view text);

}  // namespace fluency
