// SPDX-License-Identifier: MIT
#include "report/page_scheme.h"

#include <string_view>

#include "analysis/annotation_slips.h"
#include "analysis/measure_table.h"
#include "report/json_writer_internal.h"
#include "report/page_text.h"

namespace fluency::report {

namespace {

std::string_view keyOf(AnnotationTier tier) { return tierInfo(tier).key; }

std::string shown(PauseCategory category) {
  return std::string(pauseCategoryInfo(category).shown);
}

}  // namespace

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
