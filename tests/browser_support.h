// SPDX-License-Identifier: MIT
#pragma once

// Headless Chromium for the tests that open a page this program wrote.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "test_support.h"

namespace fluency::testing {

/// The Chromium to run: TALVEX_CHROMIUM when set, else chromium or chromium-browser from the
/// PATH; the empty text when there is none.
inline std::string findChromium() {
  if (const char* given = std::getenv("TALVEX_CHROMIUM"); given != nullptr && *given != 0) {
    return given;
  }
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return name;
  }
  return "";
}

/// Runs chromium headless on url with a fresh profile in scratch and a window 1400 pixels wide
/// and height high, doing action (say "--dump-dom"); what it printed on standard output.
inline std::string browseHeadless(const std::string& chromium, const std::string& url,
                                  const std::string& action, const TempFolder& scratch,
                                  int height = 2000) {
  static int runs = 0;
  const std::filesystem::path profile = scratch.path() / ("profile" + std::to_string(++runs));
  const std::filesystem::path out = scratch.path() / "browser.out";
  const std::string command =
      "timeout 180 " + chromium +
      " --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --disable-quic --hide-scrollbars"
      " --window-size=1400," +
      std::to_string(height) + " --virtual-time-budget=5000 --user-data-dir=" +
      shellQuoted(profile.string()) + " " + action + " " + shellQuoted(url) + " >" +
      shellQuoted(out.string()) + " 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return TempFolder::readFile(out);
}

/// The text of the element with the given id in a dumped DOM (up to its first child).
inline std::string elementText(const std::string& dom, const std::string& id) {
  const std::regex pattern("id=\"" + id + "\"[^>]*>([^<]*)<");
  std::smatch match;
  if (!std::regex_search(dom, match, pattern)) return "(none)";
  return match[1];
}

}  // namespace fluency::testing
