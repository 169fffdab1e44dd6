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

/// Flushes a standard stream, keeping the error of standard output for statusAfterOutput.
void flushText(std::FILE* stream);

/// The exit status of a command that has said all it had to say on standard output: status,
/// unless standard output could not take it all (a full disk, a closed pipe), in which case
/// standard error gets one line, "PROGRAM: write error: why", and the status is 2.
int statusAfterOutput(std::string_view program, int status);

}  // namespace fluency
