// SPDX-License-Identifier: MIT
#include "report/page_scheme.h"

#include <array>
#include <string_view>

#include "analysis/annotation_slips.h"
#include "analysis/measure_table.h"
#include "report/json_writer_internal.h"
#include "report/page_assets.h"
#include "report/page_text.h"

namespace fluency::report {

namespace {

std::string_view keyOf(AnnotationTier tier) { return tierInfo(tier).key; }

// Gives a std::string because schemeJson joins the result to literals with +.
std::string shown(PauseCategory category) {
  return std::string(pauseCategoryInfo(category).shown);
}

// ---- how the page draws the scheme's categories and codes

/// A PAUS category as the legend names it, and its colour: the fill of an unplaced category,
/// the hue of a placed one.
struct PauseLook {
  PauseCategory category;
  std::string_view legendName;
  std::string_view colour;
};

constexpr std::array<PauseLook, 4> kPauseLooks = {{
    {PauseCategory::sounding, "sounding", "#cfe8c9"},
    {PauseCategory::silent, "silent pause", "#0072b2"},
    {PauseCategory::fp, "filled pause", "#e69f00"},
    {PauseCategory::dm, "DM", "#882255"},
}};
static_assert(kPauseLooks.size() == kPauseCategoryTable.size() &&
                  inEnumOrder(kPauseLooks, &PauseLook::category),
              "every PAUS category has a look, in enum order");

/// How a placed category's hue is drawn for a placement: solid, striped or dotted.
enum class Pattern { solid, striped, dotted };

struct PlacementLook {
  Placement placement;
  Pattern pattern;
};

constexpr std::array<PlacementLook, 3> kPlacementLooks = {{
    {Placement::withinClauseUnit, Pattern::solid},
    {Placement::withinUnit, Pattern::striped},
    {Placement::betweenUnits, Pattern::dotted},
}};
static_assert(kPlacementLooks.size() == kPlacementTable.size() &&
                  inEnumOrder(kPlacementLooks, &PlacementLook::placement),
              "every placement has a look, in enum order");

struct CodeLook {
  DisfluencyCode code;
  std::string_view colour;
};

constexpr std::array<CodeLook, 4> kCodeLooks = {{
    {DisfluencyCode::SC, "#e06666"},
    {DisfluencyCode::RP, "#f0a830"},
    {DisfluencyCode::RF, "#45a6a6"},
    {DisfluencyCode::ST, "#a07cd8"},
}};
static_assert(kCodeLooks.size() == kDisfluencyCodeTable.size() &&
                  inEnumOrder(kCodeLooks, &CodeLook::code),
              "every DYSF code has a look, in enum order");

/// "k-silent-in": the class of a placed category's stretches with a placement.
std::string placedClass(PauseCategory category, Placement placement) {
  return "k-" + std::string(pauseCategoryInfo(category).word) + "-" +
         std::string(placementInfo(placement).key);
}

/// The legend's patterns, one per patterned placement of each placed category.
std::string pausePatterns() {
  std::string out;
  for (const PauseLook& look : kPauseLooks) {
    if (!pauseCategoryInfo(look.category).placed) continue;
    for (const PlacementLook& place : kPlacementLooks) {
      const std::string id = "pt-" + placedClass(look.category, place.placement).substr(2);
      const std::string colour(look.colour);
      if (place.pattern == Pattern::striped) {
        out += "<pattern id=\"" + id +
               "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
               "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#fff\"/>"
               "<rect width=\"3\" height=\"6\" fill=\"" +
               colour + "\"/></pattern>\n";
      } else if (place.pattern == Pattern::dotted) {
        out += "<pattern id=\"" + id +
               "\" width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\">"
               "<rect width=\"5\" height=\"5\" fill=\"#fff\"/><circle cx=\"2.5\" cy=\"2.5\" "
               "r=\"1.4\" fill=\"" +
               colour + "\"/></pattern>\n";
      }
    }
  }
  return out;
}

/// The legend's PAUS swatches: each category, the placed ones with a swatch per placement.
std::string pauseLegend() {
  std::string out;
  for (const PauseLook& look : kPauseLooks) {
    const PauseCategoryInfo& category = pauseCategoryInfo(look.category);
    if (!category.placed) {
      if (!out.empty()) out += "\n";
      out += "<span class=\"sw k-" + std::string(category.word) + "\"></span>" +
             std::string(look.legendName);
      continue;
    }
    out += "\n &nbsp; " + std::string(look.legendName) + ":";
    for (const PlacementInfo& placement : kPlacementTable) {
      out += " <span class=\"sw " + placedClass(look.category, placement.placement) + "\"></span>" +
             std::string(placement.key);
    }
  }
  return out;
}

/// The legend's DYSF swatches: each code and what it stands for.
std::string codeLegend() {
  std::string out;
  for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
    if (!out.empty()) out += ' ';
    out += "<span class=\"sw k-" + std::string(code.text) + "\"></span>" + std::string(code.text) +
           " " + std::string(code.shown);
  }
  return out;
}

/// A class's fill on the timeline and its background as the legend's swatch.
std::string colourRule(const std::string& name, std::string_view fill, std::string_view swatch) {
  return "." + name + "{fill:" + std::string(fill) + "}.sw." + name +
         "{background:" + std::string(swatch) + "}\n";
}

/// The style of the unplaced categories' classes ("k-sounding").
std::string unplacedClasses() {
  std::string out;
  for (const PauseLook& look : kPauseLooks) {
    if (pauseCategoryInfo(look.category).placed) continue;
    out += colourRule("k-" + std::string(pauseCategoryInfo(look.category).word), look.colour,
                      look.colour);
  }
  return out;
}

/// The style of the placed categories' classes, one per placement, drawn as kPlacementLooks
/// says; the patterned ones outlined in the category's hue.
std::string placedClasses() {
  std::string out;
  std::string outlines;
  std::string borders;
  for (const PauseLook& look : kPauseLooks) {
    if (!pauseCategoryInfo(look.category).placed) continue;
    const std::string colour(look.colour);
    std::string patterned;
    std::string swatches;
    for (const PlacementLook& place : kPlacementLooks) {
      const std::string name = placedClass(look.category, place.placement);
      switch (place.pattern) {
        case Pattern::solid:
          out += colourRule(name, colour, colour);
          continue;
        case Pattern::striped:
          out += colourRule(name, "url(#pt-" + name.substr(2) + ")",
                            "repeating-linear-gradient(45deg," + colour + " 0 2px,#fff 2px 4px)");
          break;
        case Pattern::dotted:
          out += colourRule(name, "url(#pt-" + name.substr(2) + ")",
                            "radial-gradient(circle," + colour + " 1.3px,#fff 1.7px) 0 0/5px 5px");
          break;
      }
      patterned += (patterned.empty() ? ".tl-svg rect." : ",.tl-svg rect.") + name;
      swatches += (swatches.empty() ? ".sw." : ",.sw.") + name;
    }
    outlines += patterned + "{stroke:" + colour + ";stroke-width:1}\n";
    borders += swatches + "{border-color:" + colour + "}";
  }
  return out + outlines + borders + "\n";
}

/// The style of the DYSF codes' classes ("k-SC").
std::string codeClasses() {
  std::string out;
  for (const CodeLook& look : kCodeLooks) {
    out += colourRule("k-" + std::string(disfluencyCodeInfo(look.code).text), look.colour,
                      look.colour);
  }
  return out;
}

}  // namespace

std::string schemeSlot(std::string_view slot) {
  if (slot == "pausePatterns") return pausePatterns();
  if (slot == "pauseLegend") return pauseLegend();
  if (slot == "codeLegend") return codeLegend();
  if (slot == "sentenceLabels") return std::string(kSentenceLabelsText.view());
  if (slot == "unitInitials") return std::string(kAsUnitInitialsText);
  if (slot == "unplacedClasses") return unplacedClasses();
  if (slot == "placedClasses") return placedClasses();
  if (slot == "codeClasses") return codeClasses();
  return {};
}

std::string_view pageStyle() {
  static const std::string sheet = [] {
    std::string out;
    walkFrame(
        pageStyleSheet(), [&](std::string_view text) { out += text; },
        [&](std::string_view slot) { out += schemeSlot(slot); });
    return out;
  }();
  return sheet;
}

std::string schemeJson() {
  std::string out;
  JsonWriter json(out);
  json.open('{');

  json.key("tiers").open('[');
  for (const TierInfo& tier : kTierTable) {
    json.open('{').field("name", tier.name).field("key", tier.key);
    json.flag("point", tier.kind == TierKind::point).close('}');
  }
  json.close(']');

  json.key("syllable").open('{');
  json.field("key", keyOf(AnnotationTier::SYLL)).field("marks", kSyllableMarksKey);
  json.field("spoken", itemCode::kSpoken).field("disfluent", itemCode::kDisfluent);
  json.field("inPause", itemCode::kInPause);
  const std::string sounding = shown(PauseCategory::sounding);
  json.field("spokenText", "spoken: inside a " + sounding + ", counted as a syllable");
  json.field("unspokenText",
             "not spoken: outside every " + sounding + ", not counted as a syllable");
  json.field("disfluentText", "inside a disfluency: not an effective syllable");
  json.field("inPauseText",
             "inside a " + shown(PauseCategory::fp) + " or " + shown(PauseCategory::dm));
  json.close('}');

  json.key("pause").open('{');
  json.field("key", keyOf(AnnotationTier::PAUS)).field("fieldBits", itemCode::kFieldBits);
  json.key("categories").open('[');
  for (const PauseCategoryInfo& category : kPauseCategoryTable) {
    json.open('{').field("word", category.word).field("shown", category.shown);
    json.flag("placed", category.placed).close('}');
  }
  json.close(']');
  json.key("placements").open('[');
  for (const PlacementInfo& placement : kPlacementTable) {
    json.open('{').field("key", placement.key).field("text", placement.text);
    json.field("value", static_cast<long long>(schemeIndex(placement.placement) + 1));
    json.flag("within", placement.withinUnit).close('}');
  }
  json.close(']');
  json.close('}');

  json.key("unit").open('{');
  json.field("key", keyOf(AnnotationTier::ASUN)).field("notUnit", itemCode::kNotUnit);
  json.field("unit", itemCode::kUnit).field("clauseUnit", itemCode::kClauseUnit);
  json.close('}');

  json.key("disfluency").open('{');
  json.field("key", keyOf(AnnotationTier::DYSF));
  json.key("codes").open('[');
  for (const DisfluencyCodeInfo& code : kDisfluencyCodeTable) {
    json.open('{').field("code", code.text).field("shown", code.shown);
    json.field("bit", foundBit(code.code)).close('}');
  }
  json.close(']');
  json.close('}');

  json.key("sentence").open('{');
  json.field("key", keyOf(AnnotationTier::SENT)).field("counted", itemCode::kSentence);
  json.field("labels", kSentenceLabelsText.view());
  json.close('}');

  json.field("slipMarks", kSlipMarksKey);
  json.key("slipKinds").open('[');
  for (const SlipKindInfo& kind : kSlipKinds) {
    json.open('{').field("name", kind.name).field("example", kind.example);
    json.field("advice", kind.advice).field("mark", slipMark(kind.kind)).close('}');
  }
  json.close(']');

  // The table's columns: the file, the measures by number, then the slip count.
  json.key("groups").open('[');
  for (std::size_t g = 0; g < kMeasureGroupNames.size(); ++g) {
    json.open('{').field("name", kMeasureGroupNames[g]).key("cols").open('[');
    for (const MeasureInfo& measure : kMeasureTable) {
      if (schemeIndex(measure.group) == g) json.integer(static_cast<long long>(measure.number));
    }
    json.close(']').close('}');
  }
  json.open('{').field("name", kSlipGroupName).key("cols").open('[');
  json.integer(static_cast<long long>(kMeasureCount + 1)).close(']').close('}');
  json.close(']');

  json.close('}');
  return out;
}

}  // namespace fluency::report
