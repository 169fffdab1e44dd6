// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fluency::report {

/// The page's style sheet.
std::string pageStyle();

/// The legend of the timelines' colours and marks.
std::string_view legendHtml();

/// The page's script, in pieces to be written one after another.
const std::vector<std::string_view>& pageScript();

}  // namespace fluency::report
