// SPDX-License-Identifier: MIT
#include "operations/agreement_codebook.h"

#include <string_view>
#include <utility>

#include "agreement/bootstrap.h"
#include "agreement/rater_tables.h"
#include "analysis/annotation_scheme.h"
#include "operations/operations.h"

namespace fluency {

namespace {

// Builds the schemas of the agreement tables from the headings that the table writers themselves
// produce, so a column's name is never typed a second time as a field. agreementSchemas passes
// each heading to schemaOf, which splits it into cells and makes one field per cell. The type of a
// field follows from its name alone, through holdsText and holdsCounts, and its description comes
// from kColumnMeanings, or from this sentence when the table has no entry. A renamed or added
// column therefore has to be checked against those name tests and that table.
constexpr std::string_view kSeeGuide =
    "See the user guide's section on agreement between annotators.";

/// What the columns that are not figures hold, and the figures that the guide's table alone
/// would not make plain.
constexpr std::pair<std::string_view, std::string_view> kColumnMeanings[] = {
    {"folders",
     "The pair of folders compared (A-B, A-C, ...), or all for all annotators together."},
    {"item", "setting for a setting, left out for a file that the comparison leaves out."},
    {"name", "The setting's name, or the left-out file's name (escaped as in the log)."},
    {"value", "The setting's value, or why the file is left out."},
    {"tier", "The tier sampled."},
    {"category", "The PAUS category or DYSF code, or none."},
    {"category A", "A's PAUS category or DYSF code at the samples, or none."},
    {"category B", "B's PAUS category or DYSF code at the samples, or none."},
    {"samples", "The pooled samples at which A and B hold these categories."},
    {"samples A", "The pooled samples at which A holds the category."},
    {"samples B", "The pooled samples at which B holds the category."},
    {"samples both", "The pooled samples at which both hold the category."},
    {"percent agreement",
     "The share of samples on which A and B agree about the category (it or another), in "
     "percent."},
    {"kappa", "Cohen's kappa of the category against all others."},
    {"figure", "The pooled figure, named as the tier table's column."},
    {"95% CI lower", "The 2.5th percentile of the figure over the bootstrap rounds (R's type 7)."},
    {"95% CI upper", "The 97.5th percentile of the figure over the bootstrap rounds."},
    {"rounds defined", "The bootstrap rounds in which the figure is defined."},
    {"PAUS pauses matched", "Pauses (silent, fp, dm) of A and B matched one to one by overlap."},
    {"PAUS pauses A only", "A's pauses that overlap no free pause of B."},
    {"PAUS pauses B only", "B's pauses that overlap no free pause of A."},
    {"PAUS pause precision", "matched / (matched + B only), A taken as the reference."},
    {"PAUS pause recall", "matched / (matched + A only), A taken as the reference."},
    {"PAUS pause F1", "2 matched / (A's pauses + B's pauses)."},
    {"ASUN units overlapping", "AS-units of A and B matched one to one by overlap."},
    {"ASUN units A only", "A's AS-units that overlap no free AS-unit of B."},
    {"ASUN units B only", "B's AS-units that overlap no free AS-unit of A."},
    {"ASUN unit precision", "matched / (matched + B only), A taken as the reference."},
    {"ASUN unit recall", "matched / (matched + A only), A taken as the reference."},
    {"ASUN unit F1", "2 matched / (A's AS-units + B's AS-units)."},
    {"ASUN units matched by all annotators",
     "A's AS-units that every other annotator's units match, start and end within the "
     "tolerance: the units of the flags' figures."},
};

/// Columns that count pairs, responses, points, units, samples or rounds hold whole numbers.
bool holdsCounts(std::string_view name) {
  // The tests go by the wording of the heading: "PAUS pauses A only" ends in " only" and is a
  // count, while "PAUS pause precision" meets no test and becomes a number. A new count column
  // whose name fits none of these patterns would be described as a real number.
  return name == "N" || name.starts_with("pairs left out") ||
         name.starts_with("responses left out") || name.ends_with(" matched") ||
         name.ends_with(" only") || name.ends_with(" overlapping") || name.starts_with("samples") ||
         name.ends_with(" samples") || name.ends_with(" samples (all annotators)") ||
         name.ends_with(" matched by all annotators") || name == "rounds defined" ||
         name.find(" samples A ") != std::string_view::npos;
}

/// The columns that hold names (of rows, settings, categories) rather than figures.
bool holdsText(std::string_view name) {
  // The prefix test takes in "category", "category A" and "category B" alike; the other names must
  // match whole.
  return name == "measure" || name == "file" || name == "folders" || name == "item" ||
         name == "name" || name == "value" || name == "tier" || name.starts_with("category") ||
         name == "figure";
}

// The values allowed in a category column: the pause words, then the disfluency codes, then "none"
// for a sample without either. One list serves both tiers, so the schema does not tie a category
// to the tier of its row.
std::vector<std::string> categoryNames() {
  std::vector<std::string> names;
  for (const std::string_view word : kPauseWords) names.emplace_back(word);
  for (const std::string_view code : kDisfluencyCodes) names.emplace_back(code);
  names.emplace_back("none");
  return names;
}

// Makes one field per heading cell, in heading order. The heading is read with csvCells, the
// reader of quoted cells, so a column name that holds a comma stays one field. The names in
// primaryKey are taken as given and are not checked against the heading, so a renamed column must
// be changed there as well.
TableSchema schemaOf(std::string title, std::string description, std::string_view heading,
                     std::vector<std::string> primaryKey) {
  TableSchema schema{std::move(title), std::move(description), {}, std::move(primaryKey)};
  for (const std::string& name : csvCells(heading)) {
    // The text test comes before the count test, and whatever passes neither is a "number". The
    // description starts as the pointer to the guide and is replaced below where a closer one
    // exists.
    SchemaField field{name,
                      name,
                      holdsText(name)     ? "string"
                      : holdsCounts(name) ? "integer"
                                          : "number",
                      std::string(kSeeGuide),
                      {},
                      {}};
    // The comparison is exact, so "samples A" does not pick up the meaning of "samples". The loop
    // runs to the end of the table: were a name entered twice, the later entry would win.
    for (const auto& [column, meaning] : kColumnMeanings) {
      if (column == name) field.description = std::string(meaning);
    }
    // measure and file have no entry in kColumnMeanings; their descriptions are set here.
    if (name == "measure") field.description = "The measure's title, as in measures.csv.";
    if (name == "file") {
      field.description =
          "The file's identifier cell, as in measures.csv; all pairs for the pooled row.";
    }
    // The closed sets of values. A column that gets none here keeps an empty list.
    if (name == "tier") field.allowed = {"PAUS", "DYSF"};
    if (name.starts_with("category")) field.allowed = categoryNames();
    if (name == "item") field.allowed = {"setting", "left out"};
    schema.fields.push_back(std::move(field));
  }
  return schema;
}

}  // namespace

// The order here is the order of the result. The argument 2 asks for the headings of a two-folder
// comparison; tables that exist only for three folders or more have heading functions of their
// own.
std::vector<AgreementSchema> agreementSchemas() {
  std::vector<AgreementSchema> schemas;
  schemas.push_back(
      {"agreement",
       schemaOf("agreement on the measures",
                "talvex-cli --agreement FILE A B: one row per measure, how two annotations of "
                "the same responses agree on it.",
                annotatorMeasureHeading(2), {"measure"})});
  // The file column can serve as the key because the pooled row has its own text there, "all
  // pairs".
  schemas.push_back(
      {"agreement-tiers",
       schemaOf("agreement on the tiers",
                "The -tiers table of talvex-cli --agreement: one row per pair of files, then all "
                "pairs.",
                annotatorTierHeading(2), {"file"})});
  // The key takes both columns, since settings and left-out files share the name column and only
  // item tells them apart.
  schemas.push_back(
      {"agreement-settings",
       schemaOf("agreement settings",
                "The -settings table of talvex-cli --agreement: the settings of the comparison, "
                "then the files it left out, with why.",
                agreementSettingsHeading(), {"item", "name"})});
  // A row is one cell of a matrix, so it takes the folder pair, the tier and both categories to
  // identify it.
  schemas.push_back(
      {"agreement-confusion",
       schemaOf("agreement confusion matrices",
                "The -confusion table of talvex-cli --agreement: for each pair of folders, the "
                "pooled samples of PAUS and DYSF by A's and B's category, a row per pair of "
                "categories.",
                confusionHeading(), {"folders", "tier", "category A", "category B"})});
  schemas.push_back(
      {"agreement-categories",
       schemaOf("agreement per category",
                "The -categories table of talvex-cli --agreement: for each pair of folders, each "
                "PAUS category and DYSF code against all others.",
                categoryHeading(), {"folders", "tier", "category"})});
  // The key needs folders as well as figure, because the same figure comes back for each pair of
  // folders.
  schemas.push_back(
      {"agreement-bootstrap",
       schemaOf("agreement bootstrap intervals",
                "The -bootstrap table of talvex-cli --agreement: each pooled tier figure of each "
                "pair of folders (and, with three folders or more, of all together) with its 95% "
                "bootstrap interval over files.",
                bootstrapHeading(), {"folders", "figure"})});
  // Each measure is repeated for every pair of folders, so measure alone, the key of the
  // two-folder table, no longer identifies a row.
  schemas.push_back(
      {"agreement-pairs",
       schemaOf("agreement on the measures, pair by pair",
                "The -pairs table of talvex-cli --agreement with three folders or more: each "
                "pair of folders' rows of the two-folder table.",
                folderPairMeasureHeading(), {"folders", "measure"})});
  // As with the measures, the two-folder key is widened by folders.
  schemas.push_back(
      {"agreement-pairs-tiers",
       schemaOf("agreement on the tiers, pair by pair",
                "The -pairs-tiers table of talvex-cli --agreement with three folders or more: "
                "each pair of folders' rows of the two-folder tier table, without the figures of "
                "all annotators.",
                folderPairTierHeading(), {"folders", "file"})});
  return schemas;
}

}  // namespace fluency
