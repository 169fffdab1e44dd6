// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "batch/folder_check.h"
#include "report/file_report.h"

namespace fluency::report {

/// A file's likely slips counted by kind (indexed by SlipKind).
using SlipCounts = std::array<std::size_t, kSlipKinds.size()>;

/// The run's report: a self-contained HTML page with the run's table, each analysed file's
/// timeline and its likely annotation slips. It follows the run as its observer, keeps a
/// compact form of each file, and writes the page at the end.
class RunReport final : public RunObserver {
 public:
  /// folder: the data folder as the user gave it.
  explicit RunReport(std::string folder);

  void listed(const std::vector<std::string>& names) override;
  /// Describes the file and makes its row and timeline data: the bulk of the report's work,
  /// which can run beside the analysis of other files.
  std::unique_ptr<Note> prepare(const FileAnalysis& analysis) const override;
  void analysed(const FileAnalysis& analysis, std::unique_ptr<Note> note) override;
  void failed(std::string_view name, const Diagnostic& why) override;
  void stopped(const Diagnostic& why) override;
  /// The names the run skipped that look like data, for a list at the top of the page.
  void skipped(const std::vector<SkippedName>& names);
  /// The run has ended with outcome; call before write.
  void finish(RunOutcome outcome);

  /// Writes the page to path safely (writeOutput): only where a report may go beside the run's
  /// folder, through a new file moved into place, and replacing only a page of this program;
  /// fails with why it could not be written, leaving nothing behind.
  Result<void> write(const std::string& path) const;
  /// Writes the page to an open file; fails with the system's text.
  Result<void> writeTo(std::FILE* file) const;
  /// The page's text.
  std::string page() const;

 private:
  /// An analysed file's part of the page.
  struct PageEntry {
    std::string name;     ///< valid UTF-8
    std::string row;      ///< the table row: a JSON array of the name, the 64 values, the slips
    std::string section;  ///< the file's section, with its timeline data
    SlipCounts slipCounts{};
  };
  /// A file that could not be analysed, as the page tells it.
  struct PageFailure {
    std::string name;
    std::string diagnostic;  ///< its line in the log
  };
  template <typename Sink>
  void writePage(Sink&& sink) const;
  /// What stopped the run or left it without files, for the top of the page.
  std::string notice() const;
  /// The slips of all files by kind, each kind with the files it is in.
  std::string slipSummary() const;
  std::string skippedList() const;

  std::string folder_;
  std::string dataFolder_;  ///< the folder as the run was given it
  std::vector<PageEntry> files_;
  std::vector<PageFailure> failedFiles_;
  std::vector<SkippedName> skipped_;
  std::vector<std::string> listed_;      ///< the run's data files, valid UTF-8
  std::size_t reached_ = 0;              ///< how many of them the run has been through
  /// The data files the run never reached, in the order it would have taken them: those
  /// listed after the file it stopped at. Known once the run has finished.
  std::vector<std::string> notReached_;
  bool finished_ = false;
  RunOutcome outcome_ = RunOutcome::AllAnalysed;
  std::string runMessage_;
};

/// True when start, the first bytes of a file, is a report page that this program wrote: the
/// page names Talvex Calculator as its generator near its top.
bool isReportPage(std::string_view start);

/// The section of one file: its heading, the timeline's place and data, its slip list.
/// index numbers the file within the page (from 1).
std::string fileSection(const FileReport& file, std::size_t index);


}  // namespace fluency::report
