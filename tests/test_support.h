// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/measure_table.h"
#include "analysis/tier_reader.h"
#include "common/diagnostic.h"
#include "common/message_log.h"

namespace fluency::testing {

/// The text of a result's failure, or the empty text for a success: a result compared at a
/// glance, its text shown when it fails.
template <typename T>
std::string whyFailed(const Result<T>& result) {
  return result ? std::string() : result.failure().text;
}

/// The line of the measure table for measure.
constexpr const MeasureInfo& measureInfo(Measure measure) {
  return kMeasureTable[static_cast<std::size_t>(measure) - 1];
}

/// A message log that records everything into one string, line ends included.
class RecordingLog final : public MessageLog {
 public:
  void appendLine(std::string_view text) override {
    text_ += text;
    text_ += '\n';
  }
  void appendPlain(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

/// A fresh folder for one test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    static std::mt19937_64 random{std::random_device{}()};
    path_ = std::filesystem::temp_directory_path() / ("talvex-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  /// The folder as the window hands it to a run: with a trailing "/".
  std::string dir() const { return path_.string() + "/"; }

  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string read(const std::string& name) const { return readFile(path_ / name); }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
};

#ifndef _WIN32
/// text quoted for the POSIX shell.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

/// What a shell command wrote to standard output, and its exit status (-1 when it did not
/// exit normally).
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
#endif

/// One item of an interval tier: start, end, label.
struct Item {
  std::string start;
  std::string end;
  std::string label;
};

/// A tier for a TextGrid in Praat's long text form.
struct Tier {
  std::string name;
  std::vector<Item> intervals;      // for an interval tier
  std::vector<std::string> points;  // for a point tier: the times
  bool pointTier = false;
};

inline Tier intervalTier(std::string name, std::vector<Item> items) {
  return Tier{std::move(name), std::move(items), {}, false};
}

inline Tier pointTier(std::string name, std::vector<std::string> times) {
  return Tier{std::move(name), {}, std::move(times), true};
}

/// A TextGrid in Praat's long text form, laid out as Praat writes it.
inline std::string textGrid(const std::vector<Tier>& tiers, std::string_view lineEnd = "\n") {
  std::string out;
  const auto line = [&](const std::string& text) {
    out += text;
    out += lineEnd;
  };
  line("File type = \"ooTextFile\"");
  line("Object class = \"TextGrid\"");
  line("");
  line("xmin = 0 ");
  line("xmax = 5 ");
  line("tiers? <exists> ");
  line("size = " + std::to_string(tiers.size()) + " ");
  line("item []: ");
  for (std::size_t t = 0; t < tiers.size(); ++t) {
    const Tier& tier = tiers[t];
    line("    item [" + std::to_string(t + 1) + "]:");
    line(std::string("        class = \"") + (tier.pointTier ? "TextTier" : "IntervalTier") +
         "\" ");
    line("        name = \"" + tier.name + "\" ");
    line("        xmin = 0 ");
    line("        xmax = 5 ");
    if (tier.pointTier) {
      line("        points: size = " + std::to_string(tier.points.size()) + " ");
      for (std::size_t i = 0; i < tier.points.size(); ++i) {
        line("        points [" + std::to_string(i + 1) + "]:");
        line("            number = " + tier.points[i] + " ");
        line("            mark = \"\" ");
      }
    } else {
      line("        intervals: size = " + std::to_string(tier.intervals.size()) + " ");
      for (std::size_t i = 0; i < tier.intervals.size(); ++i) {
        const Item& item = tier.intervals[i];
        line("        intervals [" + std::to_string(i + 1) + "]:");
        line("            xmin = " + item.start + " ");
        line("            xmax = " + item.end + " ");
        line("            text = \"" + item.label + "\" ");
      }
    }
  }
  return out;
}

/// The tiers of the worked example: every kind of placement, syllable and label.
inline std::vector<Tier> workedExampleTiers() {
  return {
      pointTier("SYLL", {"0.75", "1.0", "1.5", "2.25", "2.75", "3.75", "4.25", "4.5", "4.75"}),
      intervalTier("PAUS", {{"0", "0.5", "silent"},
                            {"0.5", "2.0", "sounding"},
                            {"2.0", "2.5", "fp"},
                            {"2.5", "3.0", "sounding"},
                            {"3.0", "3.5", "silent"},
                            {"3.5", "4.0", "dm"},
                            {"4.0", "5.0", "sounding"}}),
      intervalTier(
          "ASUN",
          {{"0", "0.5", ""}, {"0.5", "3.25", "e-2"}, {"3.25", "4.0", "e"}, {"4.0", "5.0", "e+"}}),
      intervalTier("DYSF", {{"0", "1.0", ""},
                            {"1.0", "1.5", "RP"},
                            {"1.5", "4.25", ""},
                            {"4.25", "4.5", "SC"},
                            {"4.5", "5.0", ""}}),
      intervalTier("SENT", {{"0", "3.25", "S"}, {"3.25", "5.0", "s"}}),
  };
}

/// The worked example's 64 value texts, comma-separated as in its row.
inline constexpr std::string_view kWorkedExampleValues =
    "5.0,3.0,7,3,1,1,50.0,2,"
    "2,0.6666666666666666,2,1.0,1,0.5,0,0.0,"
    "2,1.0,1,0.5,0,0.0,84.0,120.0,"
    "2.3333333333333335,20.0,60.0,30.0,0.0,10.0,20.0,20.0,"
    "1,0,0,1,0.5,0.0,0.0,0.25,"
    "0.75,10.0,0.0,0.0,5.0,15.0,3,4.5,"
    "40.0,3,2,3.75,1,0.5,0,0.0,"
    "0,0.0,1,0.5,0,0.0,1,0.5";

/// Replaces the first tier of tier's name in tiers.
inline void replaceTier(std::vector<Tier>& tiers, Tier tier) {
  for (Tier& t : tiers) {
    if (t.name == tier.name) {
      t = std::move(tier);
      return;
    }
  }
}

/// The first tier named name in tiers; throws when there is none.
inline Tier& tierNamed(std::vector<Tier>& tiers, const std::string& name) {
  for (Tier& tier : tiers) {
    if (tier.name == name) return tier;
  }
  throw std::logic_error("no tier " + name);
}

/// The items the reader keeps for the tiers, read as the data file x.TextGrid; a failed read
/// fails the test.
inline TierItems itemsOf(const std::vector<Tier>& tiers) {
  TierItems items;
  const Result<TierContents> read = readTierText(textGrid(tiers), "x.TextGrid", &items);
  EXPECT_TRUE(read) << whyFailed(read);
  return items;
}

}  // namespace fluency::testing
