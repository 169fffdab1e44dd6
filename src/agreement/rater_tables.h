// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agreement/agreement_run.h"

namespace fluency {

/// The form of the ICC a summary gives.
enum class IccForm { AbsoluteSingle, ConsistencySingle, AbsoluteAverage, ConsistencyAverage };

/// The form named "A,1", "C,1", "A,k" or "C,k"; nullopt for any other text.
std::optional<IccForm> iccFormNamed(std::string_view name);

/// The form's name as papers write it: "ICC(A,1)", ...
std::string_view iccFormTitle(IccForm form);

/// What a comparison was run with, for the settings table and the summary's caption.
struct AgreementRecord {
  std::string version;
  AgreementSettings settings;
  std::string pairingTable;  ///< the pairing table's path, or empty
  std::string suffix;
  std::size_t bootstrapRounds = 0;  ///< 0: no bootstrap
  std::uint64_t bootstrapSeed = 0;
};

/// The paths of the tables beside FILE: FILE with -tiers, -pairs, -pairs-tiers, -settings,
/// -confusion, -categories, -summary before its extension (the summary's extension becomes .md for the Markdown one).
std::string besideTablePath(const std::string& file, std::string_view part,
                            std::string_view extension = {});

/// The measure table: with two folders the pair's figures (their columns as they always were),
/// then Spearman's rho and the limits' intervals, then the forms of all folders together; with
/// more, the figures of all folders together.
std::string annotatorMeasureTable(const AnnotatorAgreement& agreement);

/// The tier table: with two folders the pair's figures per file and pooled, then the PAUS and
/// DYSF figures of all folders together; with more, those alone.
std::string annotatorTierTable(const AnnotatorAgreement& agreement);

/// The heading lines of the measure table and of the tier table for so many folders, without
/// a line end.
std::string annotatorMeasureHeading(std::size_t folders);
std::string annotatorTierHeading(std::size_t folders);

/// The heading lines of the tables below, without a line end.
std::string folderPairMeasureHeading();
std::string folderPairTierHeading();
std::string_view confusionHeading();
std::string_view categoryHeading();
std::string_view agreementSettingsHeading();

/// With more than two folders: each pair's measure figures (a row per pair and measure) and
/// tier figures (a row per pair and file, and each pair's pool; the pairs' rows written on up to
/// `threads` threads, 0: one per hardware thread).
std::string folderPairMeasureTable(const AnnotatorAgreement& agreement);
std::string folderPairTierTable(const AnnotatorAgreement& agreement, unsigned threads = 0);

/// Each pair of folders' pooled samples of PAUS and DYSF by A's and B's category (a row per
/// pair of categories), and each category against all others: its samples in A, in B and in
/// both, percent agreement and Cohen's kappa.
std::string confusionTable(const AnnotatorAgreement& agreement);
std::string categoryTable(const AnnotatorAgreement& agreement);

/// The settings and the files left out, a row each: setting,NAME,VALUE and left out,FILE,WHY.
std::string agreementSettingsTable(const AnnotatorAgreement& agreement,
                                   const AgreementRecord& record);

/// Whether a first line is the heading of a table that this program writes beside an
/// agreement (any of the above, for any number of folders, or a table of earlier versions).
bool isAgreementTableHeading(std::string_view firstLine);

/// The measures of a list such as "2,8" or "speech time, 8. number of sentences": numbers from 1
/// to 64, or titles with or without their number (letter case aside); nullopt with a reason
/// for the first entry that names none.
struct MeasureList {
  std::vector<std::size_t> measures;
  std::string unknown;  ///< the entry that names no measure, when there is one
};
MeasureList measuresNamed(std::string_view list);

/// The short table for a paper over the chosen measures, rounded as papers print figures, and
/// its caption with the settings: as CSV, and as Markdown.
std::string summaryCaption(const AnnotatorAgreement& agreement, const AgreementRecord& record,
                           IccForm form);
std::string summaryTableCsv(const AnnotatorAgreement& agreement,
                            const std::vector<std::size_t>& measures, IccForm form,
                            const AgreementRecord& record);
std::string summaryTableMarkdown(const AnnotatorAgreement& agreement,
                                 const std::vector<std::size_t>& measures, IccForm form,
                                 const AgreementRecord& record);

}  // namespace fluency
