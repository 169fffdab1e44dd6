// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace fluency {

/// What the programs show under their version line. The Debian package installs the full text
/// as its copyright file.
inline constexpr std::string_view kLicenceNotice =
    "Copyright (c) 2026 The Talvex Calculator developers\n"
    "MIT License: you may use, copy, change and pass on this program; it comes with\n"
    "NO WARRANTY. The full text is the file LICENSE that comes with it\n"
    "(/usr/share/doc/talvex/copyright in the Debian package).\n";

}  // namespace fluency
