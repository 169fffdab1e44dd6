// SPDX-License-Identifier: MIT
#include "batch/output_guard.h"

#include "batch/batch_run.h"
#include "common/file_access.h"

namespace fluency {

namespace {

/// The folder that holds path, as a path that can be opened: "." for a bare name.
std::string folderOf(const std::string& path) {
  const std::string name = fileNameOf(path);
  std::string folder = path.substr(0, path.size() - name.size());
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

Result<void> mayWriteOutput(const std::string& path, const std::vector<std::string>& dataFolders,
                            const OwnOutputTest& writtenByThisProgram) {
  const std::string name = fileNameOf(path);
  if (pathKind(path) == PathKind::folder || name.empty()) return failureText("it is a folder");
  // The name decides even before the file exists: the run is about to write its table there,
  // and a new data file would be analysed by the next run.
  const std::string folder = folderOf(path);
  for (const std::string& dataFolder : dataFolders) {
    if (!samePlace(folder, dataFolder)) continue;
    if (name == kTableName) return failureText("it is the run's table");
    if (isDataFileName(name)) return failureText("it is a data file of the run");
  }
  if (pathKind(path) == PathKind::missing) return {};
  const Result<std::string> start = readFileStart(path, kOwnOutputProbe);
  if (!start || !writtenByThisProgram(*start)) {
    return failureText(
        "the file exists and was not written by talvex-cli; choose another name, or move the "
        "file away");
  }
  return {};
}

}  // namespace fluency
