// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "common/file_access.h"

namespace fluency {

/// Tells from the first bytes of an existing file whether this program wrote it as the kind
/// of output about to replace it.
using OwnOutputTest = OwnFileTest;

/// How many bytes of an existing file OwnOutputTest is shown.
inline constexpr std::size_t kOwnOutputProbe = kOwnFileProbe;

/// What an output of this program says of an existing file it did not write.
inline constexpr std::string_view kNotWrittenByThisProgram =
    "the file exists and was not written by Talvex Calculator; choose another name, or move "
    "the file away";

/// The judgement of whether an output file of this program (a report page, an agreement
/// table) may be written at path: what stands there, or why not, in one clear text that
/// completes "refusing to write ... over PATH: ". Refused are a data file name or the table's
/// name in any of dataFolders (whether or not such a file exists yet, in any spelling the
/// file system takes for it), the table itself under any name, and whatever mayReplaceFile
/// refuses: links, folders, pipes, devices, unreadable files, and existing files that
/// writtenByThisProgram does not recognise.
Result<Entry> mayWriteOutput(const std::string& path, const std::vector<std::string>& dataFolders,
                             const OwnOutputTest& writtenByThisProgram);

/// True when the two output paths name one file: the same folder and the same name as the file
/// system compares names, or the same existing file.
bool sameOutput(const std::string& a, const std::string& b);

/// Writes an output file at path safely (writeFileSafely): judged by mayWriteOutput before it
/// is written and again before it is moved into place; nothing is left behind on failure.
Result<void> writeOutput(const std::string& path, const std::vector<std::string>& dataFolders,
                         const OwnOutputTest& writtenByThisProgram,
                         const std::function<Result<void>(std::FILE*)>& writeContent);

/// writeOutput for a text held whole.
Result<void> writeOutputText(const std::string& path, const std::vector<std::string>& dataFolders,
                             const OwnOutputTest& writtenByThisProgram, std::string_view text);

}  // namespace fluency
