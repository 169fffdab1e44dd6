// SPDX-License-Identifier: MIT
#include "analysis/annotation_slips.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include "analysis/text_decoding.h"
#include "common/number_format.h"

namespace fluency {

namespace {

constexpr std::string_view kSyll = tierName(AnnotationTier::SYLL);
constexpr std::string_view kPaus = tierName(AnnotationTier::PAUS);
constexpr std::string_view kAsun = tierName(AnnotationTier::ASUN);
constexpr std::string_view kDysf = tierName(AnnotationTier::DYSF);
constexpr std::string_view kSent = tierName(AnnotationTier::SENT);

// ---- what the reader makes of a label

/// How the reader reads the labels of a tier whose labels it tests for words (PAUS) or codes
/// (DYSF): the bits of the words a text holds.
using ReadWords = std::uint8_t (*)(std::string_view);

/// The reader's decisions on an ASUN item, as it recorded them.
UnitLabelReading unitReadingOf(const LabelledItem& item) {
  return {item.counted, item.isClauseUnit, item.errorFree, item.withErrors, item.clauses};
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

std::string unitCountText(const UnitLabelReading& count) {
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
  std::string text;
  appendShortest(text, value);
  if (pointed && text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

/// The character name of the first control character inside label, past the white space at
/// its ends ("a tab", "the control character U+0001"); empty when it holds none.
std::string controlCharacterIn(std::string_view label) {
  const std::string_view inner = trimWhiteSpace(label);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const auto c = static_cast<unsigned char>(inner[i]);
    unsigned code = 0x100;
    if (c < 0x20 || c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < inner.size()) {
      const auto next = static_cast<unsigned char>(inner[i + 1]);
      if (next >= 0x80 && next <= 0x9F) code = next;
    }
    if (code == '\t') return "a tab";
    if (code < 0x100) {
      char name[48];
      std::snprintf(name, sizeof name, "the control character U+%04X", code);
      return name;
    }
  }
  return {};
}

/// A label as a sentence shows it: a tab as \t, other control characters as \u and their code.
std::string shownLabel(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    unsigned code = 0x100;
    if (c < 0x20 || c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < label.size() &&
               static_cast<unsigned char>(label[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(label[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(label[++i]);
    }
    if (code == 0x100) {
      out += label[i];
    } else if (code == '\t') {
      out += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
      out += escaped;
    }
  }
  return out;
}

/// Labels quoted in a finding are cut after this many bytes (before a character that would
/// pass it), with the whole label's length after them: a label of 100 MB is not repeated.
constexpr std::size_t kQuotedLabelBytes = 200;

/// The label in double quotes, its control characters shown as shownLabel shows them, cut
/// as kQuotedLabelBytes says: "ab…" (1234 bytes in all).
std::string quotedLabel(std::string_view label) {
  std::string out = "\"";
  if (label.size() <= kQuotedLabelBytes) {
    out += shownLabel(label);
    return out + '"';
  }
  std::size_t cut = kQuotedLabelBytes;
  while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  out += shownLabel(label.substr(0, cut));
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

/// A stretch of seconds as a sentence gives it: rounded to the microsecond, which is below any
/// difference that matters and hides the rounding of subtractions.
std::string seconds(double value) { return number(std::round(value * 1e6) / 1e6); }

/// "2.0–2.5 s", or "1.5 s" for a point.
std::string timeText(double start, double end) {
  if (start == end) return number(start) + " s";
  return number(start) + "\xE2\x80\x93" + number(end) + " s";
}

/// An interval's times in order, whichever way the file writes them.
double earlier(const LabelledItem& item) { return std::min(item.start, item.end); }
double later(const LabelledItem& item) { return std::max(item.start, item.end); }

/// "a repeat", "a repeat and a stutter", "nothing".
std::string disfluencyCount(std::uint8_t found) {
  std::vector<std::string> parts;
  for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
    if ((found & foundBit(code.code)) != 0) parts.push_back("a " + std::string(code.shown));
  }
  return parts.empty() ? "nothing" : joined(parts);
}

/// What the table counts for one item of a tier, by its times: "a silent pause", "an AS-unit",
/// "a repeat", "a syllable"; "nothing" for an item it does not count or whose times it does not
/// read (SENT).
std::string timedCount(std::string_view tier, const LabelledItem& item) {
  if (tier == kSyll) return "a syllable";
  if (tier == kPaus) return pauseCount(item.found);
  if (tier == kAsun) return item.counted ? "an AS-unit" : "nothing";
  if (tier == kDysf) return disfluencyCount(item.found);
  return "nothing";
}

/// What the table makes of an interval's length as the file gives it.
std::string lengthEffect(std::string_view tier, const LabelledItem& item) {
  if (tier == kSent) return "the table does not read SENT times and is not affected";
  const std::string counted = timedCount(tier, item);
  if (counted == "nothing") return "the table counts nothing for it";
  return "the table counts " + counted + " of " + seconds(item.end - item.start) + " s";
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
                                    const std::array<std::string_view, N>& words, ReadWords read,
                                    bool upper, std::string& why) {
  std::string meant(label);
  bool recased = false;
  for (std::size_t start = 0; start < label.size();) {
    std::size_t end = label.find(' ', start);
    if (end == std::string_view::npos) end = label.size();
    const std::string_view piece = label.substr(start, end - start);
    const std::string changed = upper ? asciiUpper(piece) : asciiLower(piece);
    const std::uint8_t word = read(changed);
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
  if (label[1] != kErrorFreeMark && label[1] != kWithErrorsMark) return false;
  return label.size() == 2 || (label.size() == 3 && label[2] >= '0' && label[2] <= '9');
}

// ---- the slips of each tier

class SlipFinder {
 public:
  SlipFinder(std::vector<Slip>& slips, const TierItems& all) : slips_(slips), all_(all) {}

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
        slip.text = "tier \"" + shownLabel(n.name) + "\": differs from " + std::string(tier) +
                    " only by case or white space; the table finds no " + std::string(tier) +
                    " tier, and the file cannot be analysed.";
        slips_.push_back(std::move(slip));
      }
    }
  }

  /// Syllables outside every speech stretch, told once per PAUS interval (or stretch without
  /// one) that holds them; white space around a mark. With quiet, the syllables outside speech
  /// are not told: the PAUS tier as a whole has been.
  void syllables(const std::vector<LabelledItem>& points, const std::vector<LabelledItem>& pauses,
                 const MeasureDetails* details, bool quiet) {
    std::vector<std::size_t> outside;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const LabelledItem& point = points[i];
      if (details != nullptr && i < details->spoken.size() && i < details->inPause.size() &&
          !details->spoken[i] && !details->inPause[i]) {
        if (!quiet) outside.push_back(i);
      } else if (hasOuterWhiteSpace(point.label)) {
        add(SlipKind::whiteSpace, kSyll, point,
            itemText(kSyll, point, true) +
                ": white space around the label; the table is not affected.");
      }
    }
    std::stable_sort(outside.begin(), outside.end(), [&](std::size_t a, std::size_t b) {
      return points[a].start < points[b].start;
    });
    // What holds a syllable: the first PAUS interval that spans it, else the place between the
    // intervals (counted by those that end before it).
    const auto holder = [&](double t) -> std::pair<std::size_t, std::size_t> {
      std::size_t before = 0;
      for (std::size_t k = 0; k < pauses.size(); ++k) {
        if (earlier(pauses[k]) <= t && t <= later(pauses[k])) return {k, 0};
        if (later(pauses[k]) < t) ++before;
      }
      return {pauses.size(), before};
    };
    for (std::size_t g = 0; g < outside.size();) {
      const auto held = holder(points[outside[g]].start);
      std::size_t next = g + 1;
      while (next < outside.size() && holder(points[outside[next]].start) == held) ++next;
      const LabelledItem& first = points[outside[g]];
      const LabelledItem& last = points[outside[next - 1]];
      if (held.first == pauses.size() && toldWithGap(first.start, last.start, next - g)) {
        g = next;
        continue;
      }
      if (next - g == 1) {
        add(SlipKind::syllableOutsideSpeech, kSyll, first,
            itemText(kSyll, first, true) + ": " + slipFault(SlipKind::syllableOutsideSpeech) +
                "; the table does not count it as spoken.");
      } else {
        std::string text = std::to_string(next - g) + " SYLL points at " +
                           timeText(first.start, last.start) + ": " +
                           slipFault(SlipKind::syllableOutsideSpeech);
        if (held.first < pauses.size()) {
          const LabelledItem& pause = pauses[held.first];
          text += ", in the " + itemText(kPaus, pause, false) + " (line " +
                  std::to_string(pause.line) + ")";
        } else {
          text += ", where no PAUS interval lies";
        }
        Slip& slip = add(SlipKind::syllableOutsideSpeech, kSyll, first,
                         text + "; the table does not count them as spoken.");
        slip.end = last.start;
        if (held.first < pauses.size()) {
          slip.tier = kPaus;
          slip.item = held.first;
          slip.line = pauses[held.first].line;
          slip.label = pauses[held.first].label;
        }
      }
      g = next;
    }
  }

  void pauses(const std::vector<LabelledItem>& items) {
    wordLabels(items, kPaus, kPauseWords, pauseWordsIn, false, SlipKind::pauseWord,
               SlipKind::pauseLabel, pauseCount);
  }

  /// A PAUS tier in which no interval holds a PAUS word: one slip for the tier (true), instead of
  /// one for each of its labels and its syllables.
  bool pauseTierWithoutWords(const std::vector<LabelledItem>& items, std::size_t nameLine) {
    if (items.empty() || nameLine == 0) return false;
    std::vector<std::string> labels;
    for (const LabelledItem& item : items) {
      if (item.found != 0) return false;
      const std::string label(trimWhiteSpace(item.label));
      if (!label.empty() && labels.size() < 3 &&
          std::find(labels.begin(), labels.end(), label) == labels.end()) {
        labels.push_back(label);
      }
    }
    std::string text = "tier \"PAUS\": none of its " + std::to_string(items.size()) +
                       (items.size() == 1 ? " interval holds " : " intervals holds ") +
                       std::string(kPauseWordsText.view());
    if (labels.empty()) {
      text += " (all are empty)";
    } else {
      text += " (labels such as";
      for (std::size_t i = 0; i < labels.size(); ++i) {
        text += (i == 0 ? " \"" : ", \"") + shownLabel(labels[i]) + "\"";
      }
      text += ")";
    }
    text += "; the table counts no speech and no pause, and no syllable as spoken.";
    Slip& slip = slips_.emplace_back();
    slip.kind = SlipKind::unlabelledTier;
    slip.tier = kPaus;
    slip.line = nameLine;
    slip.label = "PAUS";
    slip.text = std::move(text);
    return true;
  }

  /// A second tier with one of the five names: the reader takes the first.
  void duplicateTiers(const std::vector<NamedTier>& names) {
    for (const TierInfo& info : kTierTable) {
      const NamedTier* first = nullptr;
      for (const NamedTier& n : names) {
        if (n.name != info.name) continue;
        if (first == nullptr) {
          first = &n;
          continue;
        }
        Slip& slip = slips_.emplace_back();
        slip.kind = SlipKind::duplicateTier;
        slip.tier = info.name;
        slip.line = n.line;
        slip.label = n.name;
        slip.text = "tier \"" + n.name + "\": a second tier of that name; the table reads the " +
                    "first one, at line " + std::to_string(first->line) + ", and ignores this one.";
      }
    }
  }

  /// A tab or other control character inside a label (true), said with what the table counts.
  bool controlCharacter(std::string_view tier, const LabelledItem& item, bool point,
                        const std::string& counted) {
    const std::string which = controlCharacterIn(item.label);
    if (which.empty()) return false;
    add(SlipKind::controlCharacter, tier, item,
        itemText(tier, item, point) + ": holds " + which + "; " +
            (tier == kSyll ? std::string("the table does not read SYLL marks and is not affected")
                           : "the table counts " + counted) +
            ".");
    return true;
  }

  /// The times of a tier's items: intervals that end before they start or have length 0,
  /// items out of order, overlaps and gaps between neighbours, SYLL points at one time, and
  /// items outside the tier's or the file's time range.
  void timeStructure(const TierItems& all, std::size_t t) {
    const TierInfo& info = kTierTable[t];
    const std::vector<LabelledItem>& items = all.of(info.tier);
    const bool point = info.kind == TierKind::point;
    const std::string_view tier = info.name;
    const TimeBounds bounds = boundsOf(all, t);
    bool ascending = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const LabelledItem& item = items[i];
      if (!item.timesRead) continue;
      if (!point && item.end < item.start) {
        add(SlipKind::endNotAfterStart, tier, item,
            itemText(tier, item, false) + ": ends before it starts; " + lengthEffect(tier, item) +
                ".");
      } else if (!point && item.end - item.start < kTimeTolerance) {
        const bool labelled = !trimWhiteSpace(item.label).empty();
        add(labelled ? SlipKind::zeroLength : SlipKind::endNotAfterStart, tier, item,
            itemText(tier, item, false) + ": has length 0; " + lengthEffect(tier, item) + ".");
      }
      if (i > 0 && items[i - 1].timesRead && earlier(item) < earlier(items[i - 1])) {
        ascending = false;
        if (earlier(item) < earlier(items[i - 1]) - kTimeTolerance) {
          outOfOrder(items, i, point, tier);
        }
      }
      if (bounds.known && (later(item) > bounds.high + kTimeTolerance ||
                           earlier(item) < bounds.low - kTimeTolerance)) {
        outsideRange(items, i, point, tier, bounds);
      }
    }
    if (point) {
      sameTimes(items);
    } else {
      neighbours(items, tier, ascending);
    }
  }

  void disfluencies(const std::vector<LabelledItem>& items) {
    wordLabels(items, kDysf, kDisfluencyCodes, disfluencyCodesIn, true, SlipKind::disfluencyCode,
               SlipKind::disfluencyLabel, codeCount);
  }

  void units(const std::vector<LabelledItem>& items) {
    for (const LabelledItem& item : items) {
      if (item.label.empty() || usualUnitLabel(item.label)) continue;
      const std::string_view trimmed = trimWhiteSpace(item.label);
      if (trimmed.empty()) continue;
      const std::string text = itemText(kAsun, item, false);
      const std::string counted = unitCountText(unitReadingOf(item));
      if (controlCharacter(kAsun, item, false, counted)) continue;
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
                          meant ? unitCountText(readUnitLabel(*meant)) : std::string()));
      } else if (trimmed.size() != item.label.size()) {
        whiteSpace(kAsun, item, text, counted, unitCountText(readUnitLabel(trimmed)));
      }
    }
  }

  void sentences(const std::vector<LabelledItem>& items) {
    for (const LabelledItem& item : items) {
      const std::string_view trimmed = trimWhiteSpace(item.label);
      if (trimmed.empty() || isSentenceLabel(item.label)) continue;
      const std::string text = itemText(kSent, item, false);
      const std::string counted = sentenceCount(item.counted);
      if (controlCharacter(kSent, item, false, counted)) continue;
      if (isSentenceLabel(trimmed)) {
        whiteSpace(kSent, item, text, counted, sentenceCount(true));
      } else {
        // A label that begins with a sentence label was most likely meant as that one.
        std::optional<std::string> meant;
        for (const std::string_view sentence : kSentenceLabels) {
          if (!meant && trimmed.starts_with(sentence)) meant = std::string(sentence);
        }
        add(SlipKind::sentenceLabel, kSent, item,
            labelSlipText(text, "not exactly " + std::string(kSentenceLabelsText.view()), counted,
                          meant, sentenceCount(true)));
      }
    }
  }

  void straddlingPauses(const std::vector<LabelledItem>& items, const TierContents& tiers,
                        const MeasureDetails& details);

 private:
  /// SYLL points at one time: one slip per time, on the second point in the file.
  void sameTimes(const std::vector<LabelledItem>& points) {
    // Mostly in order already, and with no two at one time: nothing to sort then.
    bool ascending = true;
    for (std::size_t i = 1; i < points.size() && ascending; ++i) {
      ascending = points[i].start - points[i - 1].start >= kTimeTolerance;
    }
    if (ascending) return;
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return points[a].start < points[b].start;
    });
    for (std::size_t g = 0; g < order.size();) {
      std::size_t next = g + 1;
      while (next < order.size() &&
             points[order[next]].start - points[order[g]].start < kTimeTolerance) {
        ++next;
      }
      if (next - g > 1) {
        std::vector<std::size_t> lines;
        for (std::size_t k = g; k < next; ++k) lines.push_back(points[order[k]].line);
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> shown;
        for (const std::size_t line : lines) shown.push_back(std::to_string(line));
        const LabelledItem* second = &points[order[g]];
        for (std::size_t k = g; k < next; ++k) {
          if (points[order[k]].line == lines[1]) second = &points[order[k]];
        }
        const std::string n = std::to_string(next - g);
        add(SlipKind::sameTime, kSyll, *second,
            n + " SYLL points at " + number(points[order[g]].start) + " s (lines " +
                joined(shown) + "); the table counts " + n + " syllables there.");
      }
      g = next;
    }
  }

  /// Neighbouring intervals in time order that overlap or leave a gap between them.
  /// ascending: the items (those whose times were read) are in time order in the file.
  void neighbours(const std::vector<LabelledItem>& items, std::string_view tier, bool ascending) {
    std::vector<std::size_t>& order = order_;
    order.clear();
    if (!ascending) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].timesRead) order.push_back(i);
      }
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return earlier(items[a]) < earlier(items[b]);
      });
    }
    // The k-th item in time order.
    const auto at = [&](std::size_t k) { return ascending ? k : order[k]; };
    const std::size_t count = ascending ? items.size() : order.size();
    // Each interval is set against the one that reaches furthest among those before it.
    std::size_t reach = items.size();
    for (std::size_t k = 0; k < count; ++k) {
      const LabelledItem& item = items[at(k)];
      if (!item.timesRead) continue;
      if (reach == items.size()) {
        reach = at(k);
        continue;
      }
      const LabelledItem& before = items[reach];
      if (later(item) > later(before)) reach = at(k);
      const double between = earlier(item) - later(before);
      if (std::abs(between) < kTimeTolerance) continue;
      const std::string other = "the interval " + timeText(before.start, before.end) + " \"" +
                                shownLabel(before.label) + "\" (line " +
                                std::to_string(before.line) + ")";
      std::string text = itemText(tier, item, false);
      if (between < 0.0) {
        const double overlap = std::min(later(before), later(item)) - earlier(item);
        text += ": overlaps " + other + " by " + seconds(overlap) + " s; ";
        const std::string a = timedCount(tier, before);
        const std::string b = timedCount(tier, item);
        if (tier == kSent) {
          text += "the table does not read SENT times and is not affected.";
        } else if (a == "nothing" && b == "nothing") {
          text += "the table counts nothing there and is not affected.";
        } else if (a == "nothing" || b == "nothing") {
          text += "the table counts those " + seconds(overlap) + " s once, as " +
                  (a == "nothing" ? b : a) + ".";
        } else {
          text += "the table counts those " + seconds(overlap) + " s twice: as " + a + " and as " +
                  b + ".";
        }
        addAt(SlipKind::overlap, tier, item, earlier(item), earlier(item) + overlap,
              std::move(text));
      } else {
        text += ": starts " + seconds(between) + " s after the end of " + other + "; ";
        if (tier == kPaus) {
          text += "the table counts those " + seconds(between) + " s as neither speech nor pause.";
        } else if (tier == kAsun) {
          text += "those " + seconds(between) + " s lie in no AS-unit, and the table counts a "
                  "pause there as between AS-units.";
        } else if (tier == kDysf) {
          text += "the table counts no disfluency there and is not affected.";
        } else {
          text += "the table does not read SENT times and is not affected.";
        }
        addAt(SlipKind::gap, tier, item, later(before), earlier(item), std::move(text));
        if (tier == kPaus) pauseGaps_.push_back({later(before), earlier(item), slips_.size() - 1});
      }
    }
  }

  /// The time range that a tier's items must lie in: the tier's own range or the file's,
  /// whichever is narrower on each side, and whose each bound is.
  struct TimeBounds {
    bool known = false;
    double low = 0.0;
    double high = 0.0;
    const char* lowName = "";
    const char* highName = "";
  };

  static TimeBounds boundsOf(const TierItems& all, std::size_t t) {
    const std::optional<Interval>& own = all.tierRanges[t];
    const std::optional<Interval>& file = all.fileRange;
    TimeBounds bounds;
    if (!own && !file) return bounds;
    bounds.known = true;
    bounds.low = own ? own->start : file->start;
    bounds.high = own ? own->end : file->end;
    bounds.lowName = own ? "the tier's start" : "the file's start";
    bounds.highName = own ? "the tier's end" : "the file's end";
    if (own && file && file->start > bounds.low) {
      bounds.low = file->start;
      bounds.lowName = "the file's start";
    }
    if (own && file && file->end < bounds.high) {
      bounds.high = file->end;
      bounds.highName = "the file's end";
    }
    return bounds;
  }

  /// The PAUS item whose end the table takes for the total response time: the last that holds
  /// a PAUS word; items.size() when none does.
  static std::size_t lastPauseOf(const std::vector<LabelledItem>& items) {
    std::size_t last = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].found != 0) last = i;
    }
    return last;
  }

  /// Item i, which starts before the item ahead of it in the file.
  void outOfOrder(const std::vector<LabelledItem>& items, std::size_t i, bool point,
                  std::string_view tier) {
    const LabelledItem& item = items[i];
    const LabelledItem& ahead = items[i - 1];
    std::string text = itemText(tier, item, point) + ": comes after the " +
                       (point ? "point at " : "interval at ") +
                       timeText(ahead.start, point ? ahead.start : ahead.end) + " (line " +
                       std::to_string(ahead.line) + ") in the file but " +
                       (point ? "lies before it; " : "starts before it; ");
    double latest = 0.0;
    for (const LabelledItem& other : items) {
      if (other.found != 0) latest = std::max(latest, later(other));
    }
    if (tier == kPaus && i == lastPauseOf(items) && later(item) < latest - kTimeTolerance) {
      text += "the table takes the total response time from the last PAUS interval in the "
              "file, " + number(item.end) + " s, not from the latest end, " + number(latest) +
              " s.";
    } else {
      text += "the table does not depend on the order and is not affected.";
    }
    add(SlipKind::outOfOrder, tier, item, std::move(text));
  }

  /// Item i, which lies outside bounds.
  void outsideRange(const std::vector<LabelledItem>& items, std::size_t i, bool point,
                    std::string_view tier, const TimeBounds& bounds) {
    const LabelledItem& item = items[i];
    const bool late = later(item) > bounds.high + kTimeTolerance;
    std::string text = itemText(tier, item, point) + ": ";
    const std::string verb = point ? "lies " : (late ? "ends " : "starts ");
    if (late) {
      text += verb + seconds(later(item) - bounds.high) + " s after " + bounds.highName + " (" +
              number(bounds.high) + " s); ";
    } else {
      text += verb + seconds(bounds.low - earlier(item)) + " s before " + bounds.lowName + " (" +
              number(bounds.low) + " s); ";
    }
    const std::string counted = timedCount(tier, item);
    if (tier == kSent) {
      text += "the table does not read SENT times and is not affected.";
    } else if (tier == kPaus && late && i == lastPauseOf(items)) {
      text += "the table takes the total response time from its end, " + number(item.end) +
              " s.";
    } else if (counted == "nothing") {
      text += "the table counts nothing for it.";
    } else {
      text += "the table counts " + counted + " there, as written.";
    }
    add(SlipKind::outsideTimeRange, tier, item, std::move(text));
  }

  /// The slips of a tier whose labels the reader tests for words (PAUS) or codes (DYSF): a
  /// near miss of a word (upper: the words are in capitals), a label with none, white space.
  template <std::size_t N>
  void wordLabels(const std::vector<LabelledItem>& items, std::string_view tier,
                  const std::array<std::string_view, N>& words, ReadWords read, bool upper,
                  SlipKind nearKind, SlipKind unknownKind, std::string (*count)(std::uint8_t)) {
    const std::string noneOf = slipFault(unknownKind);
    for (const LabelledItem& item : items) {
      // Most labels are a word exactly: nothing to look into.
      if (isExactly(item.label, item.found, words)) continue;
      const std::string_view trimmed = trimWhiteSpace(item.label);
      if (trimmed.empty()) continue;
      const std::string text = itemText(tier, item, false);
      const std::string counted = count(item.found);
      if (controlCharacter(tier, item, false, counted)) continue;
      std::string why;
      std::string inside;
      if (auto meant = nearMiss(trimmed, item.found, words, read, upper, why)) {
        add(nearKind, tier, item, labelSlipText(text, why, counted, meant, count(read(*meant))));
      } else if (item.found == 0) {
        add(unknownKind, tier, item, labelSlipText(text, noneOf, counted, {}, {}));
      } else if (!(inside = wordsInsideLongerWords(trimmed, words, read, upper)).empty()) {
        add(SlipKind::wordInsideLabel, tier, item,
            text + ": holds " + inside + " inside a longer word; the table counts " + counted +
                ".");
      } else if (trimmed.size() != item.label.size()) {
        whiteSpace(tier, item, text, counted, count(read(trimmed)));
      }
    }
  }

  /// The words of the list that stand inside a longer blank-separated piece of label, quoted
  /// ("\"dm\"", "\"silent\" and \"dm\""); empty when every piece is a word (with codes, upper:
  /// codes written one after another, as "RPST", count as words).
  template <std::size_t N>
  static std::string wordsInsideLongerWords(std::string_view label,
                                            const std::array<std::string_view, N>& words,
                                            ReadWords read, bool upper) {
    std::uint8_t inside = 0;
    for (std::size_t start = 0; start <= label.size();) {
      std::size_t end = label.find(' ', start);
      if (end == std::string_view::npos) end = label.size();
      std::string_view piece = label.substr(start, end - start);
      bool whole = piece.empty();
      if (!whole && upper) {
        // Codes one after another: every two characters a code.
        whole = piece.size() % 2 == 0;
        for (std::size_t k = 0; whole && k < piece.size(); k += 2) {
          whole = std::find(words.begin(), words.end(), piece.substr(k, 2)) != words.end();
        }
      } else if (!whole) {
        whole = std::find(words.begin(), words.end(), piece) != words.end();
      }
      if (!whole) inside = static_cast<std::uint8_t>(inside | read(piece));
      start = end + 1;
    }
    std::vector<std::string> quotedWords;
    for (std::size_t c = 0; c < N; ++c) {
      if ((inside & (1U << c)) != 0) quotedWords.push_back("\"" + std::string(words[c]) + "\"");
    }
    return joined(quotedWords);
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
    return addAt(kind, tier, item, item.start, item.end, std::move(text));
  }

  /// A slip about item that concerns the stretch start to end.
  Slip& addAt(SlipKind kind, std::string_view tier, const LabelledItem& item, double start,
              double end, std::string text) {
    Slip& slip = slips_.emplace_back();
    slip.kind = kind;
    slip.tier = tier;
    slip.item = indexOf(tier, item);
    slip.line = item.line;
    slip.start = start;
    slip.end = end;
    slip.label = item.label;
    slip.text = std::move(text);
    return slip;
  }

  /// The index of item in the list of the tier named tier.
  std::size_t indexOf(std::string_view tier, const LabelledItem& item) const {
    for (const TierInfo& info : kTierTable) {
      if (info.name != tier) continue;
      const std::vector<LabelledItem>& list = all_.of(info.tier);
      const std::less<const LabelledItem*> before;
      if (!list.empty() && !before(&item, list.data()) &&
          before(&item, list.data() + list.size())) {
        return static_cast<std::size_t>(&item - list.data());
      }
    }
    return kNoItem;
  }

  std::vector<Slip>& slips_;
  const TierItems& all_;
  std::vector<std::size_t> order_;  // the items of a tier in time order, kept between tiers

  /// A gap between PAUS intervals, told by the slip at index slip.
  struct PauseGap {
    double start;
    double end;
    std::size_t slip;
  };
  std::vector<PauseGap> pauseGaps_;

  /// Tells n syllables from first to last outside speech with the gap between PAUS intervals
  /// that holds them, when one does (true): one cause, one slip.
  bool toldWithGap(double first, double last, std::size_t n) {
    for (const PauseGap& gap : pauseGaps_) {
      if (!(gap.start < first && last < gap.end)) continue;
      std::string& text = slips_[gap.slip].text;
      text.pop_back();  // the full stop
      text += n == 1 ? ", and the SYLL point in them as not spoken."
                     : ", and the " + std::to_string(n) + " SYLL points in them as not spoken.";
      return true;
    }
    return false;
  }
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
  SlipFinder finder(slips, items);
  finder.tierNames(items.names);
  finder.duplicateTiers(items.names);
  const bool pausesWithoutWords = finder.pauseTierWithoutWords(
      items.PAUS, items.tierLines[schemeIndex(AnnotationTier::PAUS)]);
  const std::size_t named = slips.size();
  for (const LabelledItem& point : items.SYLL) {
    (void)finder.controlCharacter(kSyll, point, true, {});
  }
  if (!pausesWithoutWords) finder.pauses(items.PAUS);
  for (std::size_t t = 0; t < kTierTable.size(); ++t) finder.timeStructure(items, t);
  // After the gaps between PAUS intervals: syllables in a gap are told with it.
  finder.syllables(items.SYLL, items.PAUS, details, pausesWithoutWords);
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

std::vector<SlipMark> timelineMarks(const TierItems& items, const MeasureDetails& details,
                                    const std::vector<Slip>& slips) {
  std::vector<SlipMark> marks;
  for (std::size_t i = 0; i < items.SYLL.size(); ++i) {
    if (i < details.spoken.size() && i < details.inPause.size() && !details.spoken[i] &&
        !details.inPause[i]) {
      marks.push_back({AnnotationTier::SYLL, i, SlipKind::syllableOutsideSpeech});
    }
  }
  std::vector<bool> straddles(items.PAUS.size(), false);
  for (const Slip& slip : slips) {
    if (slip.kind == SlipKind::pauseStraddlesUnit && slip.item < straddles.size()) {
      straddles[slip.item] = true;
    }
  }
  for (std::size_t i = 0; i < items.PAUS.size(); ++i) {
    if (!items.PAUS[i].label.empty() && items.PAUS[i].found == 0) {
      marks.push_back({AnnotationTier::PAUS, i, SlipKind::pauseLabel});
    }
    if (straddles[i]) marks.push_back({AnnotationTier::PAUS, i, SlipKind::pauseStraddlesUnit});
  }
  for (std::size_t i = 0; i < items.ASUN.size(); ++i) {
    if (!items.ASUN[i].label.empty() && !items.ASUN[i].counted) {
      marks.push_back({AnnotationTier::ASUN, i, SlipKind::unitWithoutE});
    }
  }
  for (std::size_t i = 0; i < items.DYSF.size(); ++i) {
    if (!items.DYSF[i].label.empty() && items.DYSF[i].found == 0) {
      marks.push_back({AnnotationTier::DYSF, i, SlipKind::disfluencyLabel});
    }
  }
  return marks;
}

}  // namespace fluency
