// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fluency {

// The annotation scheme, each part written once: the five tiers, the words of the PAUS tier,
// the codes of the DYSF tier and where a pause lies relative to the AS-units. The reader, the
// measures, the slip finder and the report take them from here; the report page gets them as
// data. Each table is in the order of its enum, which is the order in which the reader tests
// a label for its words: an enumerator's value is its line in the table (schemeIndex), and the
// static_asserts below hold the tables to that.

/// The line of a scheme table for an enumerator of its enum.
template <typename Enum>
constexpr std::size_t schemeIndex(Enum value) {
  return static_cast<std::size_t>(value);
}

/// True when every line of table names the enumerator of its own place.
template <typename Table, typename Member>
constexpr bool inEnumOrder(const Table& table, Member member) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (schemeIndex(table[i].*member) != i) return false;
  }
  return true;
}

// ---- the tiers

/// Whether a tier's items are intervals (a start and an end) or points (one time).
enum class TierKind { interval, point };

/// The five tiers of a data file.
enum class AnnotationTier : std::size_t { SYLL, PAUS, ASUN, DYSF, SENT };

struct TierInfo {
  AnnotationTier tier;
  std::string_view name;  ///< the tier's name in the file
  TierKind kind;
  std::string_view key;  ///< the key of the tier's items in the report page's data
};

inline constexpr std::array<TierInfo, 5> kTierTable = {{
    {AnnotationTier::SYLL, "SYLL", TierKind::point, "y"},
    {AnnotationTier::PAUS, "PAUS", TierKind::interval, "p"},
    {AnnotationTier::ASUN, "ASUN", TierKind::interval, "a"},
    {AnnotationTier::DYSF, "DYSF", TierKind::interval, "d"},
    {AnnotationTier::SENT, "SENT", TierKind::interval, "e"},
}};
static_assert(inEnumOrder(kTierTable, &TierInfo::tier), "the tier table is in enum order");

constexpr const TierInfo& tierInfo(AnnotationTier tier) { return kTierTable[schemeIndex(tier)]; }
constexpr std::string_view tierName(AnnotationTier tier) { return tierInfo(tier).name; }

// ---- the PAUS tier: a category word on each interval's label

/// The category words of the PAUS tier. A label gives one entry per word it holds.
enum class PauseCategory : std::size_t { sounding, silent, fp, dm };

struct PauseCategoryInfo {
  PauseCategory category;
  std::string_view word;   ///< as the label holds it
  std::string_view shown;  ///< how the report names such a stretch
  bool placed;             ///< the measures place it relative to the AS-units
};

inline constexpr std::array<PauseCategoryInfo, 4> kPauseCategoryTable = {{
    {PauseCategory::sounding, "sounding", "sounding stretch", false},
    {PauseCategory::silent, "silent", "silent pause", true},
    {PauseCategory::fp, "fp", "filled pause", true},
    {PauseCategory::dm, "dm", "DM stretch", true},
}};
static_assert(inEnumOrder(kPauseCategoryTable, &PauseCategoryInfo::category),
              "the PAUS category table is in enum order");

constexpr const PauseCategoryInfo& pauseCategoryInfo(PauseCategory category) {
  return kPauseCategoryTable[schemeIndex(category)];
}

// ---- the DYSF tier: a code on each interval's label

/// The codes of the DYSF tier. A label counts once under each code it holds.
enum class DisfluencyCode : std::size_t { SC, RP, RF, ST };

struct DisfluencyCodeInfo {
  DisfluencyCode code;
  std::string_view text;   ///< as the label holds it
  std::string_view shown;  ///< what it stands for
};

inline constexpr std::array<DisfluencyCodeInfo, 4> kDisfluencyCodeTable = {{
    {DisfluencyCode::SC, "SC", "self-correction"},
    {DisfluencyCode::RP, "RP", "repeat"},
    {DisfluencyCode::RF, "RF", "reformulation"},
    {DisfluencyCode::ST, "ST", "stutter"},
}};
static_assert(inEnumOrder(kDisfluencyCodeTable, &DisfluencyCodeInfo::code),
              "the DYSF code table is in enum order");

inline constexpr std::size_t kDisfluencyCodeCount = kDisfluencyCodeTable.size();

constexpr const DisfluencyCodeInfo& disfluencyCodeInfo(DisfluencyCode code) {
  return kDisfluencyCodeTable[schemeIndex(code)];
}

/// The words the reader tests a PAUS or DYSF label for, in table order.
inline constexpr auto kPauseWords = [] {
  std::array<std::string_view, kPauseCategoryTable.size()> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = kPauseCategoryTable[i].word;
  return words;
}();
inline constexpr auto kDisfluencyCodes = [] {
  std::array<std::string_view, kDisfluencyCodeTable.size()> codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = kDisfluencyCodeTable[i].text;
  return codes;
}();

/// The bit of a category word or a code in a set of those found on one label: 1 << its line.
template <typename Enum>
constexpr std::uint8_t foundBit(Enum value) {
  return static_cast<std::uint8_t>(1U << schemeIndex(value));
}

// ---- the ASUN tier

/// What an ASUN label begins with to make an AS-unit, as the user is told it.
#define TALVEX_AS_UNIT_INITIALS "e or E"
inline constexpr std::string_view kAsUnitInitialsText = TALVEX_AS_UNIT_INITIALS;

/// True when label makes an AS-unit: it begins with e or E.
constexpr bool beginsAsUnit(std::string_view label) {
  return !label.empty() && (label[0] == 'e' || label[0] == 'E');
}

/// What an ASUN label holds to count as error-free, and as with errors. A label may hold both,
/// and then counts as both.
inline constexpr char kErrorFreeMark = '-';
inline constexpr char kWithErrorsMark = '+';

// ---- the SENT tier

/// The labels that make a SENT interval a sentence. The reader counts an interval whose text
/// line holds one of them between double quotes.
inline constexpr std::array<std::string_view, 2> kSentenceLabels = {"S", "s"};

/// True when label is one of kSentenceLabels exactly.
constexpr bool isSentenceLabel(std::string_view label) {
  for (const std::string_view sentence : kSentenceLabels) {
    if (label == sentence) return true;
  }
  return false;
}

// ---- the scheme's words in sentences

/// A text of at most Capacity bytes built at compile time from the tables, for the sentences
/// that name the scheme's words ("write the code exactly: SC, RP, RF or ST").
template <std::size_t Capacity>
struct SchemeText {
  std::array<char, Capacity> chars{};
  std::size_t size = 0;

  constexpr SchemeText& append(std::string_view text) {
    for (const char c : text) chars.at(size++) = c;
    return *this;
  }
  /// The words one after another, with ", " between them and " or " before the last.
  template <std::size_t N>
  constexpr SchemeText& appendEither(const std::array<std::string_view, N>& words) {
    for (std::size_t i = 0; i < N; ++i) {
      append(i == 0 ? "" : (i + 1 == N ? " or " : ", ")).append(words[i]);
    }
    return *this;
  }
  constexpr std::string_view view() const { return {chars.data(), size}; }
};

/// The names of the five tiers, in table order.
inline constexpr auto kTierNames = [] {
  std::array<std::string_view, kTierTable.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kTierTable[i].name;
  return names;
}();

/// "sounding, silent, fp or dm", "SC, RP, RF or ST", "S or s", "SYLL, PAUS, ASUN, DYSF or SENT"
template <std::size_t N>
constexpr SchemeText<96> eitherOf(const std::array<std::string_view, N>& words) {
  SchemeText<96> text;
  text.appendEither(words);
  return text;
}
inline constexpr SchemeText<96> kPauseWordsText = eitherOf(kPauseWords);
inline constexpr SchemeText<96> kDisfluencyCodesText = eitherOf(kDisfluencyCodes);
inline constexpr SchemeText<96> kSentenceLabelsText = eitherOf(kSentenceLabels);
inline constexpr SchemeText<96> kTierNamesText = eitherOf(kTierNames);

// ---- where a pause lies relative to the AS-units

/// The first AS-unit of the file that holds the whole pause (its ends included) places it:
/// within a clause AS-unit (flag Y), within another AS-unit, or between AS-units when no
/// AS-unit holds it.
enum class Placement : std::size_t { withinClauseUnit, withinUnit, betweenUnits };

struct PlacementInfo {
  Placement placement;
  std::string_view key;   ///< the short name the report shows: cin, in, out
  std::string_view text;  ///< what it means
  bool withinUnit;        ///< inside an AS-unit: counted in the measures "within AS"
};

inline constexpr std::array<PlacementInfo, 3> kPlacementTable = {{
    {Placement::withinClauseUnit, "cin", "within a clause AS-unit", true},
    {Placement::withinUnit, "in", "within an AS-unit", true},
    {Placement::betweenUnits, "out", "between AS-units", false},
}};
static_assert(inEnumOrder(kPlacementTable, &PlacementInfo::placement),
              "the placement table is in enum order");

constexpr const PlacementInfo& placementInfo(Placement placement) {
  return kPlacementTable[schemeIndex(placement)];
}

}  // namespace fluency
