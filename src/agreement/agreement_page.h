// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "agreement/agreement_run.h"
#include "agreement/rater_tables.h"
#include "batch/batch_run.h"

namespace fluency {

/// What the agreement page shows of one pair: the disagreements listed, then A's and B's
/// timelines one above the other (the run report's file sections). A PairView for
/// compareFolders.
std::string agreementPairView(std::size_t index, const FileAnalysis& a, const FileAnalysis& b,
                              const std::vector<Disagreement>& disagreements);

/// The agreement page: one self-contained HTML page with the measure and tier tables, a
/// Bland-Altman plot per measure, and each pair's view (from compareFolders with
/// agreementPairView). folders name the folders compared (two or more, A's and B's first) as
/// the user gave them; agreement is that of A and B. extraSections (from
/// annotatorPageSection) goes after the page's header.
std::string agreementPage(const FolderAgreement& agreement,
                          const std::vector<std::string>& folders,
                          const AgreementSettings& settings, std::string_view extraSections = {});

/// The page's sections on all annotators together (with more than two folders), the table
/// for a paper with a button that copies it (when measures are chosen), the settings, and a
/// reading aid for the ICC and kappa, cited.
std::string annotatorPageSection(const AnnotatorAgreement& agreement,
                                 const std::vector<std::size_t>& summaryMeasures, IccForm form,
                                 const AgreementRecord& record);

}  // namespace fluency
