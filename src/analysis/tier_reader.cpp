// SPDX-License-Identifier: MIT
#include "analysis/tier_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "analysis/byte_scan.h"
#include "analysis/text_decoding.h"
#include "common/file_access.h"
#include "common/real_from_chars.h"

namespace fluency {

namespace {

/// What the reader expects of a tier, from its line of the tier table.
struct TierRule {
  std::string_view name;
  std::string_view itemWord;       // what every item header of the tier contains
  std::string_view wrongKindWord;  // what the kind line must not contain
  std::string_view itemName;       // one item, as a diagnostic names it
  std::string_view wrongItemName;
  std::size_t itemLines = 0;       // a point takes three lines, an interval four
};

constexpr TierRule ruleOf(const TierInfo& tier) {
  if (tier.kind == TierKind::point) {
    return {tier.name, "points", "intervals", "point", "interval", 3};
  }
  return {tier.name, "intervals", "points", "interval", "point", 4};
}

constexpr std::size_t kTierCount = kTierTable.size();

constexpr std::array<TierRule, kTierCount> kTiers = [] {
  std::array<TierRule, kTierCount> rules{};
  for (std::size_t t = 0; t < kTierCount; ++t) rules[t] = ruleOf(kTierTable[t]);
  return rules;
}();

constexpr std::size_t kSyll = schemeIndex(AnnotationTier::SYLL);
constexpr std::size_t kPaus = schemeIndex(AnnotationTier::PAUS);
constexpr std::size_t kAsun = schemeIndex(AnnotationTier::ASUN);
constexpr std::size_t kDysf = schemeIndex(AnnotationTier::DYSF);
constexpr std::size_t kSent = schemeIndex(AnnotationTier::SENT);

/// "SYLL tier not found"
std::string notFoundText(const TierRule& tier) {
  return std::string(tier.name) + " tier not found";
}

/// "SYLL tier should be a point tier, not interval"
std::string wrongKindText(const TierRule& tier) {
  std::string text(tier.name);
  text += " tier should be ";
  text += tier.itemName == "interval" ? "an " : "a ";
  text += tier.itemName;
  text += " tier, not ";
  text += tier.wrongItemName;
  return text;
}

/// True when word stands anywhere in line. Lines and words are short, so a plain scan for the
/// first byte and a byte-by-byte comparison beat a library call per line and per candidate.
bool contains(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  const char first = word.front();
  const std::size_t last = line.size() - word.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (line[i] != first) continue;
    std::size_t k = 1;
    while (k < word.size() && line[i + k] == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

/// A line that reads exactly so ends the search for the tiers: a tier whose name comes after it
/// is not found.
constexpr std::string_view kTierSearchEnd = "***";

/// Whether name is one of the five tier names but for the case of its letters and white space
/// around it.
bool nearTierName(std::string_view name) {
  const std::string_view trimmed = trimWhiteSpace(name);
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  return std::any_of(kTiers.begin(), kTiers.end(), [&](const TierRule& tier) {
    return std::equal(trimmed.begin(), trimmed.end(), tier.name.begin(), tier.name.end(),
                      [&](char a, char b) { return upper(a) == b; });
  });
}

/// The first line of each tier's name marker (name = "SYLL" and so on). A tier counts as
/// found only when its marker comes before the first line that reads exactly kTierSearchEnd. The
/// markers are sought over the whole text at once rather than line by line: a marker never spans a
/// line end. Each found tier's kind line (the third after its name) goes into kindLines, read
/// while line holds the lines around the name. With items, the name lines that the slip finder
/// reads go into items->names, and the first name line of all into items->firstNameLine.
std::array<std::optional<std::size_t>, kTierCount> locateTiers(
    const Lines& lines, LineCursor& line, std::array<std::string_view, kTierCount>& kindLines,
    TierItems* items) {
  static constexpr std::string_view kNameLead = "name = \"";
  std::array<std::optional<std::size_t>, kTierCount> found{};
  const std::size_t limit = lines.find(kTierSearchEnd);
  const std::string_view text = lines.text();
  std::size_t missing = kTierCount;
  for (std::size_t at = scan::findMarker(text, 0, kNameLead);
       at != std::string_view::npos && (missing > 0 || items != nullptr);
       at = scan::findMarker(text, at + 1, kNameLead)) {
    const std::size_t i = line.lineOf(at);
    if (i >= limit) break;
    const std::string_view nameLine = line.at(i);
    const std::string_view rest = nameLine.substr(
        at - static_cast<std::size_t>(nameLine.data() - text.data()) + kNameLead.size());
    if (items != nullptr) {
      const std::string_view name = rest.substr(0, rest.find('"'));
      if (items->firstNameLine == 0) items->firstNameLine = i + 1;
      // Only a name that is one of the five but for case and white space can be a slip: a file
      // of countless other tier names keeps none of them.
      if (nearTierName(name)) items->names.push_back({std::string(name), i + 1});
    }
    for (std::size_t t = 0; t < kTierCount; ++t) {
      const std::string_view name = kTiers[t].name;
      if (!found[t] && rest.size() > name.size() && rest.substr(0, name.size()) == name &&
          rest[name.size()] == '"') {
        found[t] = i;
        kindLines[t] = line.at(i + 3);
        --missing;
      }
    }
  }
  return found;
}

enum class TimeError { none, notANumber, outOfRange };

/// Reads a time written in plain decimal notation: an optional sign, digits with an optional
/// point that has a digit on at least one side, an optional exponent. The value is the
/// correctly rounded double; only a magnitude past the largest double is an error.
TimeError parseTime(std::string_view s, double& value) {
  std::size_t i = 0;
  const auto digitsFrom = [&s](std::size_t at) {
    std::size_t k = at;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    return k - at;
  };
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t intStart = i;
  const std::size_t intDigits = digitsFrom(i);
  i += intDigits;
  std::size_t fracStart = i;
  std::size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    fracStart = ++i;
    fracDigits = digitsFrom(i);
    i += fracDigits;
  }
  if (intDigits + fracDigits == 0) return TimeError::notANumber;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    const std::size_t expDigits = digitsFrom(i);
    if (expDigits == 0) return TimeError::notANumber;
    for (std::size_t k = i; k < i + expDigits; ++k) {
      // Saturate: anything this far out is zero or past the largest double either way.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[k] - '0');
    }
    if (negativeExponent) exponent = -exponent;
    i += expDigits;
  }
  if (i != s.size()) return TimeError::notANumber;

  // from_chars takes no "+" but a "-"; it also accepts "inf" and "nan", which the check above
  // has already turned away.
  const std::size_t from = (s[0] == '+') ? 1 : 0;
  const auto result = realFromChars(s.data() + from, s.data() + s.size(), value);
  if (result.ec == std::errc() && result.ptr == s.data() + s.size()) return TimeError::none;
  if (result.ec != std::errc::result_out_of_range) return TimeError::notANumber;

  // Out of range is either past the largest double or so small that it rounds to zero:
  // the decimal exponent of the first significant digit tells which.
  long long firstDigitExponent = 0;
  bool sawDigit = false;
  for (std::size_t k = 0; k < intDigits && !sawDigit; ++k) {
    if (s[intStart + k] != '0') {
      firstDigitExponent = static_cast<long long>(intDigits - k) - 1;
      sawDigit = true;
    }
  }
  for (std::size_t k = 0; k < fracDigits && !sawDigit; ++k) {
    if (s[fracStart + k] != '0') {
      firstDigitExponent = -static_cast<long long>(k) - 1;
      sawDigit = true;
    }
  }
  if (sawDigit && firstDigitExponent + exponent > 0) return TimeError::outOfRange;
  value = negative ? -0.0 : 0.0;
  return TimeError::none;
}

/// The usual form of what follows a time line's equals sign, read in one pass: blanks, a
/// number in plain decimal notation (no "+", not "inf" or "nan") that from_chars reads whole
/// and within range, then only blanks to the line's end. True with the value that trimming the
/// piece and parseTime give; false for anything else, which then goes the full way.
bool readPlainTime(std::string_view rest, double& value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto digitOrPoint = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  std::size_t i = 0;
  while (i < rest.size() && blank(rest[i])) ++i;
  const std::size_t start = i;
  if (i < rest.size() && rest[i] == '-') ++i;
  if (i == rest.size() || !digitOrPoint(rest[i])) return false;
  const char* const end = rest.data() + rest.size();
  const auto [stop, error] = realFromChars(rest.data() + start, end, value);
  if (error != std::errc()) return false;
  return std::all_of(stop, end, blank);
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kMaxShown = 40;
  std::string out = "\"";
  if (text.size() <= kMaxShown) {
    out += text;
  } else {
    std::size_t end = kMaxShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    out += text.substr(0, end);
    out += "...";
  }
  out += '"';
  return out;
}

/// The text between a text line's first double quote and the next one (to the line's end
/// when there is no second); the whole trimmed line when it holds no double quote.
std::string_view quotedLabel(std::string_view textLine) {
  const std::string_view trimmed = trimWhiteSpace(textLine);
  const std::size_t open = trimmed.find('"');
  if (open == std::string_view::npos) return trimmed;
  const std::string_view rest = trimmed.substr(open + 1);
  return rest.substr(0, rest.find('"'));
}

class TierTextReader {
 public:
  TierTextReader(const Lines& lines, std::string_view fileName, TierItems* items)
      : lines_(lines), line_(lines), fileName_(fileName), items_(items) {}

  Result<TierContents> read() {
    const auto found =
        locateTiers(lines_, line_, kindLines_, items_);
    if (items_ != nullptr) keepTimeRanges(found);
    std::array<std::size_t, kTierCount> runStart{};
    for (std::size_t t = 0; t < kTierCount; ++t) {
      if (!found[t]) return failWith(notFoundText(kTiers[t]));
      nameLines_[t] = *found[t];
      // A kind line past the end holds no word and so passes the test.
      if (contains(kindLines_[t], kTiers[t].wrongKindWord)) {
        return failWith(wrongKindText(kTiers[t]));
      }
      runStart[t] = *found[t] + 4;
    }
    TierContents tiers;
    if (readSyllables(runStart[kSyll], *found[kSyll], tiers) &&
        readPauses(runStart[kPaus], *found[kPaus], tiers) &&
        readAsUnits(runStart[kAsun], *found[kAsun], tiers) &&
        readDisfluencies(runStart[kDysf], *found[kDysf], tiers) &&
        readSentences(runStart[kSent], *found[kSent], tiers)) {
      return tiers;
    }
    return std::move(failure_);
  }

 private:
  /// A diagnostic that names no file: the tier table's texts.
  static Diagnostic failWith(std::string text) { return {{}, 0, std::move(text)}; }

  /// Keeps the diagnostic about line lineIndex (from 0) of the file; false.
  bool failAt(std::size_t lineIndex, std::string what) {
    failure_ = {std::string(fileName_), lineIndex + 1, std::move(what)};
    return false;
  }

  bool isItem(std::size_t h, const TierRule& tier) { return contains(line_.at(h), tier.itemWord); }

  /// Line k of the item whose header is at h; false after a diagnostic when the file ends first.
  bool itemLine(std::size_t h, std::size_t k, const TierRule& tier, std::string_view& line) {
    if (k >= lines_.size()) return failCutShort(h, tier);
    line = line_.at(k);
    return true;
  }

  /// The diagnostic of an item whose header is at h and whose lines the file's end cuts off;
  /// false. Kept apart so that itemLine, called for every line of every item, stays small.
#ifdef __GNUC__
  [[gnu::noinline]]
#endif
  bool failCutShort(std::size_t h, const TierRule& tier) {
    std::string what = "the ";
    what += tier.itemName;
    what += " of the ";
    what += tier.name;
    what += " tier that starts here is cut short by the end of the file";
    return failAt(h, what);
  }

  bool readTime(std::size_t h, std::size_t k, const TierRule& tier, double& value) {
    std::string_view line;
    if (!itemLine(h, k, tier, line)) return false;
    // The time stands between the first equals sign and the next one, if any. The lines are
    // short: a plain scan beats a library call per line.
    std::size_t eq = 0;
    while (eq < line.size() && line[eq] != '=') ++eq;
    if (eq == line.size()) return failAt(k, "a time was expected after an equals sign");
    if (readPlainTime(line.substr(eq + 1), value)) return true;
    std::size_t pieceEnd = eq + 1;
    while (pieceEnd < line.size() && line[pieceEnd] != '=') ++pieceEnd;
    const std::string_view piece = trimWhiteSpace(line.substr(eq + 1, pieceEnd - eq - 1));
    switch (parseTime(piece, value)) {
      case TimeError::none:
        return true;
      case TimeError::notANumber:
        return failAt(k, "the time " + quoted(piece) + " is not a number");
      case TimeError::outOfRange:
        return failAt(k, "the time " + quoted(piece) + " is beyond the range of a double");
    }
    return false;
  }

  bool readInterval(std::size_t h, const TierRule& tier, Interval& interval,
                    std::string_view& text) {
    return readTime(h, h + 1, tier, interval.start) && readTime(h, h + 2, tier, interval.end) &&
           itemLine(h, h + 3, tier, text);
  }

  /// Checks the item count that the kind line declares ("intervals: size = 57"), when it
  /// declares one: a label that spans lines shifts later items off their places and would
  /// otherwise end the tier early without a word.
  bool checkCount(std::size_t nameLine, const TierRule& tier, std::size_t itemsRead) {
    // The kind line as locateTiers read it: reading it again would take the cursor back.
    std::string_view kindLine;
    for (std::size_t t = 0; t < kTierCount; ++t) {
      if (nameLines_[t] == nameLine) kindLine = kindLines_[t];
    }
    const std::size_t eq = kindLine.rfind('=');
    if (eq == std::string_view::npos) return true;
    std::string_view declared = trimWhiteSpace(kindLine.substr(eq + 1));
    if (declared.empty()) return true;
    for (const char c : declared) {
      if (c < '0' || c > '9') return true;
    }
    while (declared.size() > 1 && declared[0] == '0') declared.remove_prefix(1);
    const std::string read = std::to_string(itemsRead);
    if (declared == read) return true;
    std::string text(tier.name);
    text += " tier declares ";
    text += declared;
    text += ' ';
    // "intervals" and "points": one of them is named without the final "s"
    text += declared == "1" ? tier.itemWord.substr(0, tier.itemWord.size() - 1) : tier.itemWord;
    text += " but ";
    text += read;
    text += itemsRead == 1 ? " was" : " were";
    text += " read; does a label span several lines?";
    failure_ = {std::string(fileName_), 0, std::move(text)};
    return false;
  }

  /// Walks a tier's item run from its first header h: readItem(h) for each item while the
  /// header line holds the tier's item word (a point takes three lines, an interval four),
  /// then the declared count is checked. False after a diagnostic.
  template <typename ReadItem>
  bool readItems(std::size_t h, std::size_t nameLine, const TierRule& tier, ReadItem readItem) {
    const std::size_t itemLines = tier.itemLines;
    std::size_t items = 0;
    for (; isItem(h, tier); h += itemLines, ++items) {
      if (!readItem(h)) return false;
    }
    return checkCount(nameLine, tier, items);
  }

  /// readItems over an interval tier, with each item's times and text line read:
  /// readItem(h, interval, textLine).
  template <typename ReadItem>
  bool readIntervals(std::size_t runStart, std::size_t nameLine, const TierRule& tier,
                     ReadItem readItem) {
    return readItems(runStart, nameLine, tier, [&](std::size_t h) {
      Interval interval;
      std::string_view text;
      return readInterval(h, tier, interval, text) && readItem(h, interval, text);
    });
  }

  bool readSyllables(std::size_t runStart, std::size_t nameLine, TierContents& tiers) {
    const TierRule& tier = kTiers[kSyll];
    return readItems(runStart, nameLine, tier, [&](std::size_t h) {
      double time = 0.0;
      std::string_view mark;
      if (!readTime(h, h + 1, tier, time) || !itemLine(h, h + 2, tier, mark)) return false;
      tiers.SYLL.push_back(time);
      if (items_ != nullptr) keep(AnnotationTier::SYLL, h, time, time, mark);
      return true;
    });
  }

  bool readPauses(std::size_t runStart, std::size_t nameLine, TierContents& tiers) {
    const TierRule& tier = kTiers[kPaus];
    return readIntervals(runStart, nameLine, tier,
                         [&](std::size_t h, const Interval& interval, std::string_view text) {
      const std::size_t firstEntry = tiers.PAUS.size();
      const std::uint8_t found = pauseWordsIn(text);
      for (const PauseCategoryInfo& category : kPauseCategoryTable) {
        if ((found & foundBit(category.category)) != 0) {
          tiers.PAUS.push_back({interval.start, interval.end, category.category});
        }
      }
      if (items_ != nullptr) {
        LabelledItem& item = keep(AnnotationTier::PAUS, h, interval.start, interval.end, text);
        item.found = found;
        item.firstEntry = firstEntry;
      }
      return true;
    });
  }

  bool readAsUnits(std::size_t runStart, std::size_t nameLine, TierContents& tiers) {
    const TierRule& tier = kTiers[kAsun];
    return readIntervals(runStart, nameLine, tier,
                         [&](std::size_t h, const Interval& interval, std::string_view text) {
      // The label is what stands between the line's first double quote and the next one,
      // once the line is trimmed and its last character (the closing quote) is dropped.
      const std::string_view trimmed = trimWhiteSpace(text);
      const std::string_view body =
          trimmed.empty() ? trimmed
                          : trimmed.substr(0, previousCodePointStart(trimmed, trimmed.size()));
      const std::size_t open = body.find('"');
      if (open == std::string_view::npos) {
        return failAt(h + 3, "the AS-unit label is not in double quotes");
      }
      std::string_view label = body.substr(open + 1);
      label = label.substr(0, label.find('"'));
      LabelledItem* item =
          items_ != nullptr
              ? &keepLabel(AnnotationTier::ASUN, h, interval.start, interval.end, label)
              : nullptr;
      if (label.empty()) return true;

      const UnitLabelReading reading = readUnitLabel(label);
      if (reading.clauses >= 0) {
        tiers.calculate_complexity = true;
        tiers.clause_count += reading.clauses;
      }
      if (reading.asUnit) {
        tiers.ASUN.push_back({interval.start, interval.end, reading.isClauseUnit});
      }
      if (item != nullptr) {
        item->counted = reading.asUnit;
        item->isClauseUnit = reading.isClauseUnit;
        item->errorFree = reading.errorFree;
        item->withErrors = reading.withErrors;
        item->clauses = reading.clauses;
      }
      if (reading.errorFree) ++tiers.correct_ASunit_count;
      if (reading.withErrors) ++tiers.incorrect_ASunit_count;
      if (reading.isClauseUnit) ++tiers.clause_ASunit_count;
      return true;
    });
  }

  bool readDisfluencies(std::size_t runStart, std::size_t nameLine, TierContents& tiers) {
    const TierRule& tier = kTiers[kDysf];
    return readIntervals(runStart, nameLine, tier,
                         [&](std::size_t h, const Interval& interval, std::string_view text) {
      const std::uint8_t found = disfluencyCodesIn(text);
      for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
        if ((found & foundBit(code.code)) != 0) {
          tiers.coded[schemeIndex(code.code)].push_back(interval);
          tiers.DYSF.push_back(interval);
        }
      }
      if (items_ != nullptr) {
        keep(AnnotationTier::DYSF, h, interval.start, interval.end, text).found = found;
      }
      return true;
    });
  }

  bool readSentences(std::size_t runStart, std::size_t nameLine, TierContents& tiers) {
    const TierRule& tier = kTiers[kSent];
    return readItems(runStart, nameLine, tier, [&](std::size_t h) {
      // The times of this tier are never used, so they are not read.
      std::string_view text;
      if (!itemLine(h, h + 3, tier, text)) return false;
      const bool counted = countsAsSentence(text);
      if (counted) ++tiers.SENT_count;
      if (items_ != nullptr) keepSentence(h, text).counted = counted;
      return true;
    });
  }

  /// The time of a line "xmin = 0" or "xmax = 5", where it reads as a number.
  std::optional<double> timeOnLine(std::size_t i) {
    const std::string_view line = line_.at(i);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    double value = 0.0;
    const std::string_view piece =
        trimWhiteSpace(line.substr(eq + 1, line.find('=', eq + 1) - eq - 1));
    if (parseTime(piece, value) != TimeError::none) return std::nullopt;
    return value;
  }

  /// Keeps the name line and the time range of each tier found, and the file's time range: the
  /// xmin and xmax lines ahead of the first tier.
  void keepTimeRanges(const std::array<std::optional<std::size_t>, kTierCount>& found) {
    std::size_t firstTier = lines_.size();
    for (std::size_t t = 0; t < kTierCount; ++t) {
      if (!found[t]) continue;
      firstTier = std::min(firstTier, *found[t]);
      items_->tierLines[t] = *found[t] + 1;
      const std::optional<double> start = timeOnLine(*found[t] + 1);
      const std::optional<double> end = timeOnLine(*found[t] + 2);
      if (start && end) items_->tierRanges[t] = Interval{*start, *end};
    }
    if (items_->firstNameLine > 0) firstTier = std::min(firstTier, items_->firstNameLine - 1);
    std::optional<double> start;
    std::optional<double> end;
    for (std::size_t i = 0; i < firstTier && !(start && end); ++i) {
      const std::string_view line = trimWhiteSpace(line_.at(i));
      if (!start && line.starts_with("xmin =")) start = timeOnLine(i);
      if (!end && line.starts_with("xmax =")) end = timeOnLine(i);
      if (line.starts_with("item [")) break;
    }
    if (start && end) items_->fileRange = Interval{*start, *end};
  }

  /// A sentence's times are shown where they read as numbers; a bad one never fails the file,
  /// since the analysis does not read them.
  LabelledItem& keepSentence(std::size_t h, std::string_view text) {
    double times[2] = {0.0, 0.0};
    bool read = true;
    for (std::size_t k = 0; k < 2; ++k) {
      const std::string_view line = line_.at(h + 1 + k);
      const std::size_t eq = line.find('=');
      const std::string_view piece =
          eq == std::string_view::npos
              ? std::string_view()
              : trimWhiteSpace(line.substr(eq + 1, line.find('=', eq + 1) - eq - 1));
      read = read && parseTime(piece, times[k]) == TimeError::none;
    }
    return keepLabel(AnnotationTier::SENT, h, times[0], times[1], quotedLabel(text), read);
  }

  /// Keeps an item with the label of its text line, for the caller that asked for them.
  LabelledItem& keep(AnnotationTier tier, std::size_t h, double start, double end,
                     std::string_view textLine) {
    return keepLabel(tier, h, start, end, quotedLabel(textLine));
  }

  /// Keeps the item whose header is at h for the caller that asked for them (items_ is set).
  LabelledItem& keepLabel(AnnotationTier tier, std::size_t h, double start, double end,
                          std::string_view label, bool timesRead = true) {
    LabelledItem& item = items_->of(tier).emplace_back();
    item.line = h + 1;
    item.start = start;
    item.end = end;
    item.label = label;
    item.timesRead = timesRead;
    return item;
  }

  const Lines& lines_;
  LineCursor line_;  // the reader goes through the lines nearly in order
  std::array<std::size_t, kTierCount> nameLines_{};       // each tier's name line
  std::array<std::string_view, kTierCount> kindLines_{};  // and the kind line after it
  std::string_view fileName_;
  TierItems* items_;
  Diagnostic failure_;  // why the last step that returned false failed
};

}  // namespace

UnitLabelReading readUnitLabel(std::string_view label) {
  UnitLabelReading reading;
  if (label.empty()) return reading;
  // Only the label's last character counts as the clause digit: "e-12" has 2 clauses.
  std::size_t lastStart = previousCodePointStart(label, label.size());
  reading.clauses = decimalDigitValue(nextCodePoint(label, lastStart));
  std::size_t afterFirst = 0;
  nextCodePoint(label, afterFirst);
  reading.isClauseUnit = afterFirst < label.size();
  reading.asUnit = beginsAsUnit(label);
  reading.errorFree = contains(label, std::string_view(&kErrorFreeMark, 1));
  reading.withErrors = contains(label, std::string_view(&kWithErrorsMark, 1));
  return reading;
}

std::uint8_t pauseWordsIn(std::string_view text) {
  std::uint8_t found = 0;
  for (const PauseCategoryInfo& category : kPauseCategoryTable) {
    if (contains(text, category.word)) {
      found = static_cast<std::uint8_t>(found | foundBit(category.category));
    }
  }
  return found;
}

std::uint8_t disfluencyCodesIn(std::string_view text) {
  std::uint8_t found = 0;
  for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
    if (contains(text, code.text)) found = static_cast<std::uint8_t>(found | foundBit(code.code));
  }
  return found;
}

bool countsAsSentence(std::string_view textLine) {
  for (std::size_t at = textLine.find('"'); at != std::string_view::npos;
       at = textLine.find('"', at + 1)) {
    const std::string_view rest = textLine.substr(at + 1);
    for (const std::string_view label : kSentenceLabels) {
      if (rest.size() > label.size() && rest.substr(0, label.size()) == label &&
          rest[label.size()] == '"') {
        return true;
      }
    }
  }
  return false;
}

namespace {

/// readTierText over bytes, with lines to hold the index of its lines; both are left holding
/// whatever they held last (the result keeps nothing of them).
Result<TierContents> readTierBytes(std::string& bytes, Lines& lines, std::string_view fileName,
                                   TierItems* items) {
  if (const Result<void> decoded = decodeText(bytes); !decoded) {
    return Diagnostic{std::string(fileName), 0, decoded.failure().text};
  }
  splitLines(bytes, lines);
  return TierTextReader(lines, fileName, items).read();
}

/// A thread's memory for reading files: the bytes of the file and the index of its lines. It is
/// kept from one file to the next, so that a run over many files does not allocate, clear and
/// fault in fresh memory for each; what a file larger than kKeptBytes needed is let go after it.
struct ReadMemory {
  static constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
  std::string bytes;
  Lines lines;
};

}  // namespace

Result<TierContents> readTierText(std::string bytes, std::string_view fileName,
                                  TierItems* items) {
  Lines lines;
  return readTierBytes(bytes, lines, fileName, items);
}

Result<TierContents> readTiers(const std::string& path, TierItems* items) {
  thread_local ReadMemory memory;
  std::string name = fileNameOf(path);
  const Result<void> read = readWholeFile(path, memory.bytes);
  Result<TierContents> tiers =
      read ? readTierBytes(memory.bytes, memory.lines, name, items)
           : Result<TierContents>(Diagnostic{std::move(name), 0, read.failure().text});
  if (memory.bytes.capacity() > ReadMemory::kKeptBytes ||
      memory.lines.memoryBytes() > ReadMemory::kKeptBytes) {
    memory = ReadMemory{};
  }
  return tiers;
}

}  // namespace fluency
