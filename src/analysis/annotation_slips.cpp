// SPDX-License-Identifier: MIT
#include "analysis/annotation_slips.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "analysis/text_decoding.h"

namespace fluency {

namespace {

constexpr std::string_view kSyll = tierName(AnnotationTier::SYLL);
constexpr std::string_view kPaus = tierName(AnnotationTier::PAUS);
constexpr std::string_view kAsun = tierName(AnnotationTier::ASUN);
constexpr std::string_view kDysf = tierName(AnnotationTier::DYSF);
constexpr std::string_view kSent = tierName(AnnotationTier::SENT);

// ---- what the reader makes of a label

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

template <std::size_t N>
std::uint8_t wordsIn(std::string_view text, const std::array<std::string_view, N>& words) {
  std::uint8_t found = 0;
  for (std::size_t c = 0; c < N; ++c) {
    if (contains(text, words[c])) found = static_cast<std::uint8_t>(found | (1U << c));
  }
  return found;
}

/// An ASUN label as the reader counts it.
struct UnitCount {
  bool asUnit = false;
  bool isClauseUnit = false;  // longer than one character: flag Y
  bool errorFree = false;   // holds "-"
  bool withErrors = false;  // holds "+"
  int clauses = -1;         // the value of its last character, when that is a decimal digit
};

UnitCount unitCount(std::string_view label) {
  UnitCount count;
  if (label.empty()) return count;
  count.asUnit = beginsAsUnit(label);
  std::size_t afterFirst = 0;
  nextCodePoint(label, afterFirst);
  count.isClauseUnit = afterFirst < label.size();
  count.errorFree = contains(label, "-");
  count.withErrors = contains(label, "+");
  std::size_t last = previousCodePointStart(label, label.size());
  count.clauses = decimalDigitValue(nextCodePoint(label, last));
  return count;
}

/// "none of sounding, silent, fp, dm"
template <std::size_t N>
std::string noneOf(const std::array<std::string_view, N>& words) {
  std::string out = "none of";
  for (std::size_t i = 0; i < N; ++i) out.append(i == 0 ? " " : ", ").append(words[i]);
  return out;
}

// ---- how a count is told

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

std::string pauseCount(std::uint8_t found) {
  std::vector<std::string> parts;
  for (const PauseCategoryInfo& category : kPauseCategoryTable) {
    if ((found & foundBit(category.category)) != 0) {
      parts.push_back("a " + std::string(category.shown));
    }
  }
  return parts.empty() ? "nothing" : joined(parts);
}

std::string codeCount(std::uint8_t found) {
  std::vector<std::string> parts;
  for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
    if ((found & foundBit(code.code)) != 0) parts.emplace_back(code.text);
  }
  if (parts.empty()) return "nothing";
  return (parts.size() == 1 ? "the code " : "the codes ") + joined(parts);
}

std::string unitCountText(const UnitCount& count) {
  std::string out = count.asUnit ? "an AS-unit" : "no AS-unit";
  std::vector<std::string> parts;
  if (count.errorFree) parts.emplace_back("error-free");
  if (count.withErrors) parts.emplace_back("with errors");
  if (count.asUnit) parts.emplace_back(count.isClauseUnit ? "clause flag Y" : "clause flag N");
  parts.emplace_back(count.clauses < 0 ? "no clause count"
                                       : std::to_string(count.clauses) +
                                             (count.clauses == 1 ? " clause" : " clauses"));
  std::string list;
  for (const std::string& part : parts) list += (list.empty() ? "" : ", ") + part;
  return out + " (" + list + ")";
}

std::string sentenceCount(bool counted) { return counted ? "a sentence" : "no sentence"; }

/// The shortest text that reads back as value; with pointed, a whole number gets ".0".
std::string number(double value, bool pointed = true) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (pointed && text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

/// Labels quoted in a finding are cut after this many bytes (before a character that would
/// pass it), with the whole label's length after them: a label of 100 MB is not repeated.
constexpr std::size_t kQuotedLabelBytes = 200;

/// The label in double quotes, cut as kQuotedLabelBytes says: "ab…" (1234 bytes in all).
std::string quotedLabel(std::string_view label) {
  std::string out = "\"";
  if (label.size() <= kQuotedLabelBytes) {
    out += label;
    return out + '"';
  }
  std::size_t cut = kQuotedLabelBytes;
  while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  out += label.substr(0, cut);
  return out + "\xE2\x80\xA6\" (" + std::to_string(label.size()) + " bytes in all)";
}

/// "PAUS interval 2.0–2.5 s "Silent"", "SYLL point 1.5 s", "SENT interval "x"".
std::string itemText(std::string_view tier, const LabelledItem& item, bool point) {
  std::string out(tier);
  out += point ? " point " : " interval ";
  if (item.timesRead) {
    out += number(item.start);
    if (!point) {
      out += "\xE2\x80\x93";
      out += number(item.end);
    }
    out += " s ";
  }
  out += quotedLabel(item.label);
  return out;
}

/// The sentence of a label slip: the item, what looks wrong, and what the table counts
/// against what the probably meant label would count.
std::string labelSlipText(std::string_view item, std::string_view wrong, const std::string& counted,
                          const std::optional<std::string>& meant, const std::string& meantCount) {
  std::string out(item);
  out += ": ";
  out += wrong;
  if (!meant) return out + "; the table counts " + counted + ".";
  if (counted == meantCount) {
    return out + "; the table is not affected: it counts " + counted + " as for " +
           quotedLabel(*meant) + ".";
  }
  return out + "; the table counts " + counted + ", where " + quotedLabel(*meant) +
         " would count " + meantCount + ".";
}

// ---- near misses

/// True when a becomes b by one changed, added or removed letter, or two neighbours swapped.
bool oneEditApart(std::string_view a, std::string_view b) {
  if (a == b) return false;
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1);
  if (a.substr(i + 1) == b.substr(i + 1)) return true;
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);
}

/// A word list's near miss of label: the label with a blank-separated piece of it recased,
/// where that piece then reads as a word the label lacks (a word differs only by case); else,
/// for a label in which nothing was found, the word it misses by one letter. why says which.
template <std::size_t N>
std::optional<std::string> nearMiss(std::string_view label, std::uint8_t found,
                                    const std::array<std::string_view, N>& words, bool upper,
                                    std::string& why) {
  std::string meant(label);
  bool recased = false;
  for (std::size_t start = 0; start < label.size();) {
    std::size_t end = label.find(' ', start);
    if (end == std::string_view::npos) end = label.size();
    const std::string_view piece = label.substr(start, end - start);
    const std::string changed = upper ? asciiUpper(piece) : asciiLower(piece);
    const std::uint8_t word = wordsIn(changed, words);
    if (changed != piece && std::has_single_bit(word) && (word & found) == 0 &&
        changed == words[static_cast<std::size_t>(std::countr_zero(word))]) {
      meant.replace(start, piece.size(), changed);
      recased = true;
    }
    start = end + 1;
  }
  if (recased) {
    why = "differs from " + std::string(upper ? "a code" : "a word") + " only by case";
    return meant;
  }
  if (found != 0) return std::nullopt;
  for (const std::string_view word : words) {
    if (oneEditApart(label, word)) {
      why = "differs from \"" + std::string(word) + "\" by one letter";
      return std::string(word);
    }
  }
  return std::nullopt;
}

/// An ASUN label of the usual form: e or E, then - or +, then at most one digit; or e alone.
bool usualUnitLabel(std::string_view label) {
  if (!beginsAsUnit(label)) return false;
  if (label.size() == 1) return true;
  if (label[1] != '-' && label[1] != '+') return false;
  return label.size() == 2 || (label.size() == 3 && label[2] >= '0' && label[2] <= '9');
}

// ---- the slips of each tier

class SlipFinder {
 public:
  explicit SlipFinder(std::vector<Slip>& slips) : slips_(slips) {}

  void tierNames(const std::vector<NamedTier>& names) {
    for (const TierInfo& info : kTierTable) {
      const std::string_view tier = info.name;
      const auto exact = [&](const NamedTier& n) { return n.name == tier; };
      if (std::any_of(names.begin(), names.end(), exact)) continue;
      for (const NamedTier& n : names) {
        if (asciiUpper(trimWhiteSpace(n.name)) != tier) continue;
        Slip slip;
        slip.kind = SlipKind::tierName;
        slip.tier = tier;
        slip.line = n.line;
        slip.label = n.name;
        slip.text = "tier \"" + n.name + "\": differs from " + std::string(tier) +
                    " only by case or white space; the table finds no " + std::string(tier) +
                    " tier, and the file cannot be analysed.";
        slips_.push_back(std::move(slip));
      }
    }
  }

  void syllables(const std::vector<LabelledItem>& points, const MeasureDetails* details) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const LabelledItem& point = points[i];
      if (details != nullptr && i < details->spoken.size() && i < details->inPause.size() &&
          !details->spoken[i] && !details->inPause[i]) {
        add(SlipKind::syllableOutsideSpeech, kSyll, point,
            itemText(kSyll, point, true) + ": " + slipFault(SlipKind::syllableOutsideSpeech) +
                "; the table does not count it as spoken.");
      } else if (hasOuterWhiteSpace(point.label)) {
        add(SlipKind::whiteSpace, kSyll, point,
            itemText(kSyll, point, true) +
                ": white space around the label; the table is not affected.");
      }
    }
  }

  void pauses(const std::vector<LabelledItem>& items) {
    wordLabels(items, kPaus, kPauseWords, false, SlipKind::pauseWord, SlipKind::pauseLabel,
               pauseCount);
  }

  void disfluencies(const std::vector<LabelledItem>& items) {
    wordLabels(items, kDysf, kDisfluencyCodes, true, SlipKind::disfluencyCode,
               SlipKind::disfluencyLabel, codeCount);
  }

  void units(const std::vector<LabelledItem>& items) {
    for (const LabelledItem& item : items) {
      if (item.label.empty() || usualUnitLabel(item.label)) continue;
      const std::string_view trimmed = trimWhiteSpace(item.label);
      if (trimmed.empty()) continue;
      const std::string text = itemText(kAsun, item, false);
      UnitCount actual = unitCount(item.label);
      // What the reader decided stands, whatever the label seems to say.
      actual.asUnit = item.counted;
      actual.isClauseUnit = item.isClauseUnit;
      const std::string counted = unitCountText(actual);
      const bool beginsWithE = beginsAsUnit(trimmed);
      if (beginsWithE && !usualUnitLabel(trimmed)) {
        add(SlipKind::unitLabel, kAsun, item,
            labelSlipText(text, "an unusual flag or clause digit (usual: e, e-, e+, e-2, e+2)",
                          counted, {}, {}));
      } else if (!beginsWithE) {
        std::optional<std::string> meant;
        if (trimmed[0] == '-' || trimmed[0] == '+') {
          // Built by appending: GCC 12 warns wrongly on the one-expression form.
          meant.emplace(1, 'e');
          *meant += trimmed;
        }
        add(SlipKind::unitWithoutE, kAsun, item,
            labelSlipText(text, slipFault(SlipKind::unitWithoutE), counted, meant,
                          meant ? unitCountText(unitCount(*meant)) : std::string()));
      } else if (trimmed.size() != item.label.size()) {
        whiteSpace(kAsun, item, text, counted, unitCountText(unitCount(trimmed)));
      }
    }
  }

  void sentences(const std::vector<LabelledItem>& items) {
    for (const LabelledItem& item : items) {
      const std::string_view trimmed = trimWhiteSpace(item.label);
      if (trimmed.empty() || item.label == "S" || item.label == "s") continue;
      const std::string text = itemText(kSent, item, false);
      const std::string counted = sentenceCount(item.counted);
      if (trimmed == "S" || trimmed == "s") {
        whiteSpace(kSent, item, text, counted, sentenceCount(true));
      } else {
        std::optional<std::string> meant;
        if (trimmed[0] == 'S' || trimmed[0] == 's') meant = std::string(trimmed.substr(0, 1));
        add(SlipKind::sentenceLabel, kSent, item,
            labelSlipText(text, "not exactly S or s", counted, meant, sentenceCount(true)));
      }
    }
  }

  void straddlingPauses(const std::vector<LabelledItem>& items, const TierContents& tiers,
                        const MeasureDetails& details);

 private:
  /// The slips of a tier whose labels the reader tests for words (PAUS) or codes (DYSF): a
  /// near miss of a word (upper: the words are in capitals), a label with none, white space.
  template <std::size_t N>
  void wordLabels(const std::vector<LabelledItem>& items, std::string_view tier,
                  const std::array<std::string_view, N>& words, bool upper, SlipKind nearKind,
                  SlipKind unknownKind, std::string (*count)(std::uint8_t)) {
    const std::string noneOf = slipFault(unknownKind);
    for (const LabelledItem& item : items) {
      // Most labels are a word exactly: nothing to look into.
      if (isExactly(item.label, item.found, words)) continue;
      const std::string_view trimmed = trimWhiteSpace(item.label);
      if (trimmed.empty()) continue;
      const std::string text = itemText(tier, item, false);
      const std::string counted = count(item.found);
      std::string why;
      if (auto meant = nearMiss(trimmed, item.found, words, upper, why)) {
        add(nearKind, tier, item,
            labelSlipText(text, why, counted, meant, count(wordsIn(*meant, words))));
      } else if (item.found == 0) {
        add(unknownKind, tier, item, labelSlipText(text, noneOf, counted, {}, {}));
      } else if (trimmed.size() != item.label.size()) {
        whiteSpace(tier, item, text, counted, count(wordsIn(trimmed, words)));
      }
    }
  }

  /// True for a label that is one word of the list exactly, as the reader found it.
  template <std::size_t N>
  static bool isExactly(std::string_view label, std::uint8_t found,
                        const std::array<std::string_view, N>& words) {
    return std::has_single_bit(found) &&
           label == words[static_cast<std::size_t>(std::countr_zero(found))];
  }

  static bool hasOuterWhiteSpace(std::string_view label) {
    return !label.empty() && trimWhiteSpace(label).size() != label.size();
  }

  void whiteSpace(std::string_view tier, const LabelledItem& item, const std::string& text,
                  const std::string& counted, const std::string& meantCount) {
    add(SlipKind::whiteSpace, tier, item,
        labelSlipText(text, "white space around the label", counted,
                      std::string(trimWhiteSpace(item.label)), meantCount));
  }

  Slip& add(SlipKind kind, std::string_view tier, const LabelledItem& item, std::string text) {
    Slip& slip = slips_.emplace_back();
    slip.kind = kind;
    slip.tier = tier;
    slip.line = item.line;
    slip.start = item.start;
    slip.end = item.end;
    slip.label = item.label;
    slip.text = std::move(text);
    return slip;
  }

  std::vector<Slip>& slips_;
};

/// The AS-units sorted by start, for finding those that overlap a pause.
class UnitIndex {
 public:
  explicit UnitIndex(const std::vector<AsUnit>& units) : units_(units) {
    std::sort(units_.begin(), units_.end(),
              [](const AsUnit& a, const AsUnit& b) { return a.start < b.start; });
    double reach = 0.0;
    for (std::size_t i = 0; i < units_.size(); ++i) {
      reach = i == 0 ? units_[i].end : std::max(reach, units_[i].end);
      reach_.push_back(reach);
    }
  }

  /// The unit that the stretch a to b overlaps and sticks out of by the least, when that is
  /// more than nothing and less than kStraddleLimit.
  const AsUnit* straddled(double a, double b, double& outside) const {
    const auto end = std::lower_bound(units_.begin(), units_.end(), b,
                                      [](const AsUnit& u, double t) { return u.start < t; });
    const AsUnit* best = nullptr;
    for (auto k = static_cast<std::size_t>(end - units_.begin()); k > 0 && reach_[k - 1] > a; --k) {
      const AsUnit& unit = units_[k - 1];
      const double overlap = std::min(b, unit.end) - std::max(a, unit.start);
      if (!(overlap > 0.0)) continue;
      const double out = (b - a) - overlap;
      if (out > 0.0 && out < kStraddleLimit && (best == nullptr || out < outside)) {
        best = &unit;
        outside = out;
      }
    }
    return best;
  }

 private:
  std::vector<AsUnit> units_;
  std::vector<double> reach_;
};

void SlipFinder::straddlingPauses(const std::vector<LabelledItem>& items,
                                  const TierContents& tiers, const MeasureDetails& details) {
  if (details.placement.size() != tiers.PAUS.size()) return;
  const UnitIndex units(tiers.ASUN);
  for (const LabelledItem& item : items) {
    // The item's entries, one per category word the reader found, follow its first one.
    const auto entries = static_cast<std::size_t>(std::popcount(item.found));
    bool between = false;
    for (std::size_t j = item.firstEntry; j < item.firstEntry + entries; ++j) {
      between = between || (pauseCategoryInfo(tiers.PAUS[j].category).placed &&
                            details.placement[j] == Placement::betweenUnits);
    }
    double outside = 0.0;
    const AsUnit* unit = between ? units.straddled(item.start, item.end, outside) : nullptr;
    if (unit == nullptr) continue;
    const double ms = std::round(outside * 10000.0) / 10.0;
    Slip& slip = add(SlipKind::pauseStraddlesUnit, kPaus, item,
                     itemText(kPaus, item, false) + ": sticks out of the AS-unit at " +
                         number(unit->start) + "\xE2\x80\x93" + number(unit->end) + " s by " +
                         number(ms) + " ms; the table counts it between AS-units.");
    slip.unitStart = unit->start;
    slip.unitEnd = unit->end;
  }
}

}  // namespace

std::string slipFault(SlipKind kind) {
  switch (kind) {
    case SlipKind::pauseLabel:
      return noneOf(kPauseWords);
    case SlipKind::disfluencyLabel:
      return noneOf(kDisfluencyCodes);
    case SlipKind::unitWithoutE:
      return "does not begin with " + std::string(kAsUnitInitialsText);
    case SlipKind::syllableOutsideSpeech:
      return "outside every sounding, filled-pause and DM stretch";
    case SlipKind::pauseStraddlesUnit:
      return "sticks out of an AS-unit by less than " + number(kStraddleLimit * 1000.0, false) +
             " ms";
    default:
      return {};
  }
}

std::string slipMark(SlipKind kind) {
  std::string fault = slipFault(kind);
  switch (kind) {
    case SlipKind::pauseLabel:
    case SlipKind::disfluencyLabel:
      return fault + ": not counted";
    case SlipKind::unitWithoutE:
      return fault + ": not an AS-unit";
    default:
      return fault;
  }
}

const SlipKindInfo& slipKindInfo(SlipKind kind) {
  for (const SlipKindInfo& info : kSlipKinds) {
    if (info.kind == kind) return info;
  }
  return kSlipKinds.front();
}

std::vector<Slip> findSlips(const TierItems& items, const TierContents* tiers,
                            const MeasureDetails* details) {
  std::vector<Slip> slips;
  SlipFinder finder(slips);
  finder.tierNames(items.names);
  const std::size_t named = slips.size();
  finder.syllables(items.SYLL, details);
  finder.pauses(items.PAUS);
  if (tiers != nullptr && details != nullptr) {
    finder.straddlingPauses(items.PAUS, *tiers, *details);
  }
  finder.units(items.ASUN);
  finder.disfluencies(items.DYSF);
  finder.sentences(items.SENT);
  std::stable_sort(slips.begin() + static_cast<std::ptrdiff_t>(named), slips.end(),
                   [](const Slip& a, const Slip& b) { return a.start < b.start; });
  return slips;
}

}  // namespace fluency
