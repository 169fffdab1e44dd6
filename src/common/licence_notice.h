// SPDX-License-Identifier: MIT
// The copyright and licence lines that both programs print under their version line.
#pragma once

#include <string_view>

namespace fluency {

/// Four lines, each ended by a line end. The Debian package installs the full licence text as
/// /usr/share/doc/talvex/copyright; the sources and the Windows archive carry it as LICENSE.
inline constexpr std::string_view kLicenceNotice =
    "Copyright (c) 2026 The Talvex Calculator developers\n"
    "MIT License: you may use, copy, change and pass on this program; it comes with\n"
    "NO WARRANTY. The full text is the file LICENSE that comes with it\n"
    "(/usr/share/doc/talvex/copyright in the Debian package).\n";

}  // namespace fluency
