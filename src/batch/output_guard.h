// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"

namespace fluency {

/// Tells from the first bytes of an existing file whether this program wrote it as the kind
/// of output about to replace it.
using OwnOutputTest = std::function<bool(std::string_view start)>;

/// How many bytes of an existing file OwnOutputTest is shown.
inline constexpr std::size_t kOwnOutputProbe = 4096;

/// Fails with why an output file of this program (a report page, an agreement table) must not
/// be written at path. It is refused at a data file name or the table's name in
/// any of dataFolders (whether or not such a file exists yet), at a folder, and at any other
/// existing file unless writtenByThisProgram recognises it. The failure's text completes
/// "refusing to write over PATH: ".
Result<void> mayWriteOutput(const std::string& path, const std::vector<std::string>& dataFolders,
                            const OwnOutputTest& writtenByThisProgram);

}  // namespace fluency
