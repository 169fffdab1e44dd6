// SPDX-License-Identifier: MIT
#include "report/page_assets.h"

namespace fluency::report {

void walkFrame(std::string_view frame, const std::function<void(std::string_view)>& text,
               const std::function<void(std::string_view)>& slot) {
  while (!frame.empty()) {
    const std::size_t open = frame.find("{{");
    // Without an opening mark, close becomes npos too, so the one test below covers both cases. In
    // "a{{x}}b" open is 1 and close is 4, the name is the one character at 3, and "b" is left.
    const std::size_t close = open == std::string_view::npos ? open : frame.find("}}", open + 2);
    if (close == std::string_view::npos) {
      // No slot left (an unclosed "{{" is text).
      text(frame);
      return;
    }
    if (open > 0) text(frame.substr(0, open));
    const std::string_view name = frame.substr(open + 2, close - open - 2);
    frame.remove_prefix(close + 2);
    if (name.starts_with('!')) {
      // Only a note takes its line end with it; after a slot the line end stays as text.
      if (frame.starts_with('\n')) frame.remove_prefix(1);
    } else {
      slot(name);
    }
  }
}

}  // namespace fluency::report
