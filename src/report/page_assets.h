// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>

namespace fluency::report {

// The report page's files (src/report/assets), embedded into the program at build time.

/// The page's style sheet: assets/page.css, with the classes of the scheme's categories and
/// codes (schemeSlot) in its slots.
std::string_view pageStyle();

/// assets/page.css as it stands, with its slots.
std::string_view pageStyleSheet();

/// The page's script: assets/page.js.
std::string_view pageScript();

/// The page's frame: assets/page.html, with slots ("{{name}}") where the run's content goes.
std::string_view pageFrame();

/// Walks a frame in order: text(piece) for each stretch of text, slot(name) for each slot
/// "{{name}}". A note ("{{! ...}}") and the line end right after it are passed over.
void walkFrame(std::string_view frame, const std::function<void(std::string_view)>& text,
               const std::function<void(std::string_view)>& slot);

}  // namespace fluency::report
