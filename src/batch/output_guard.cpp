// SPDX-License-Identifier: MIT
#include "batch/output_guard.h"

#include <cerrno>
#include <cstring>

#include "batch/batch_run.h"

namespace fluency {

namespace {

/// True for a name that the file system may take for a data file's: the run's own names, and
/// where names are compared without case, any case of ".TextGrid".
bool namesDataFile(std::string_view name) {
  if (isDataFileName(name)) return true;
  const std::string compared = comparableName(name);
  if (isDataFileName(compared)) return true;
  // Where names are compared without case, the compared name is in lower case already.
  const bool withoutCase = comparableName("A") == "a";
  return withoutCase && !compared.empty() && compared[0] != '.' && compared.ends_with(".textgrid");
}

}  // namespace

Result<Entry> mayWriteOutput(const std::string& path, const std::vector<std::string>& dataFolders,
                             const OwnOutputTest& writtenByThisProgram) {
  const std::string name = fileNameOf(path);
  if (name.empty()) return failureText("it is a folder");
  const std::string compared = comparableName(name);
  if (compared.empty()) return failureText("it is a folder");
#ifdef _WIN32
  if (name.find(':') != std::string::npos) {
    return failureText("the name holds a colon, which names a part of another file");
  }
#endif
  // The name decides even before the file exists: the run is about to write its table there,
  // and a new data file would be analysed by the next run.
  const std::string folder = folderOf(path);
  const Result<Entry> entry = examineEntry(path);
  for (const std::string& dataFolder : dataFolders) {
    const std::string tablePath = entryPath(dataFolder, kTableName);
    if (entry && entry->kind != EntryKind::missing) {
      const Result<Entry> table = examineEntry(tablePath);
      if (table && table->kind != EntryKind::missing && table->identity == entry->identity) {
        return failureText("it is the run's table");
      }
    }
    if (!samePlace(folder, dataFolder)) continue;
    if (compared == comparableName(kTableName)) return failureText("it is the run's table");
    if (namesDataFile(name)) return failureText("it is a data file of the run");
  }
  return mayReplaceFile(path, writtenByThisProgram, kNotWrittenByThisProgram);
}

bool sameOutput(const std::string& a, const std::string& b) {
  if (comparableName(fileNameOf(a)) == comparableName(fileNameOf(b)) &&
      samePlace(folderOf(a), folderOf(b))) {
    return true;
  }
  const Result<Entry> first = examineEntry(a);
  const Result<Entry> second = examineEntry(b);
  return first && second && first->kind != EntryKind::missing &&
         second->kind != EntryKind::missing && first->identity == second->identity;
}

Result<void> writeOutput(const std::string& path, const std::vector<std::string>& dataFolders,
                         const OwnOutputTest& writtenByThisProgram,
                         const std::function<Result<void>(std::FILE*)>& writeContent) {
  return writeFileSafely(
      path,
      [&](const std::string& target) {
        return mayWriteOutput(target, dataFolders, writtenByThisProgram);
      },
      writeContent);
}

Result<void> writeOutputText(const std::string& path, const std::vector<std::string>& dataFolders,
                             const OwnOutputTest& writtenByThisProgram, std::string_view text) {
  return writeOutput(path, dataFolders, writtenByThisProgram, [&](std::FILE* file) -> Result<void> {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
      return failureText(errno != 0 ? std::strerror(errno) : "write failed");
    }
    return {};
  });
}

}  // namespace fluency
