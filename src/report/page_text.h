// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace fluency::report {

// Text as it goes into the report page. Labels come from the reader as UTF-8, but a file
// name on Linux may be any bytes; every text passes through validUtf8 before it is escaped.

/// text with every byte that starts no valid UTF-8 sequence (overlong forms, surrogates and
/// code points past U+10FFFF included) replaced by U+FFFD.
std::string validUtf8(std::string_view text);

/// Appends text to out for HTML element content or a quoted attribute value: & < > " '
/// escaped; invalid UTF-8, NUL and the other control characters but tab and line feed become
/// U+FFFD.
void appendHtml(std::string& out, std::string_view text);
std::string html(std::string_view text);

/// Appends text to out as a JSON string, quotes included, safe inside an HTML script
/// element: < > & are written as \u escapes, so no "</script>" or "<!--" can appear;
/// control characters, U+2028 and U+2029 are escaped; invalid UTF-8 becomes U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

/// Appends the shortest text that reads back as the same double, valid as a JSON number
/// ("0.5", "1e-05"); 0 for a value that is not finite.
void appendNumber(std::string& out, double value);
std::string number(double value);

}  // namespace fluency::report
