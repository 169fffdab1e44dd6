// SPDX-License-Identifier: MIT
// talvex-cli: the batch run of Talvex Calculator without a window, for terminals, scripts
// and servers. It writes the message log to standard output as the window's log would hold it.

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#ifdef _WIN32
// shellapi.h needs what windows.h defines, so it comes second.
// clang-format off
#include "common/windows_text.h"
#include <shellapi.h>
// clang-format on
#endif

#include "cli/agreement_command.h"
#include "cli/codebook_command.h"
#include "cli/console_text.h"
#include "cli/folder_commands.h"
#include "cli/options.h"
#include "common/licence.h"

namespace fluency::cli {

namespace {

#ifdef _WIN32
/// The arguments as UTF-8 text: main's own argv holds them in the ANSI code page, which
/// loses every character of a folder name that the code page lacks.
std::vector<std::string> utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(toUtf8(wide[i], std::wstring_view(wide[i]).size()));
  }
  LocalFree(wide);
  return arguments;
}
#endif

/// Parses the command line and runs what it asks for; returns the exit status.
int runCommandLine(int argc, char** argv) {
#ifdef _WIN32
  std::vector<std::string> arguments = utf8Arguments();
  std::vector<char*> argumentTexts;
  if (!arguments.empty()) {
    for (std::string& argument : arguments) argumentTexts.push_back(argument.data());
    argumentTexts.push_back(nullptr);
    argc = static_cast<int>(arguments.size());
    argv = argumentTexts.data();
  }
#endif
  const std::variant<CommandLine, UsageError> parsed =
      parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    writeText(stderr, "talvex-cli: " + error->why + "\n" + error->usage);
    return 2;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  switch (line.mode) {
    case Mode::help:
      writeText(stdout, helpText());
      return 0;
    case Mode::version:
      writeText(stdout, std::string("talvex-cli (Talvex Calculator) ") + TALVEX_VERSION + "\n");
      writeText(stdout, kLicenceNotice);
      return 0;
    case Mode::codebook:
      return writeCodebookCommand(*line.codebookPath);
    case Mode::check:
      return checkFolderCommand(line.run.folder, line.run.jobs);
    case Mode::agreement:
      return runAgreementCommand(line.agreement);
    case Mode::run:
      break;
  }
  return runFolderCommand(line.run);
}

}  // namespace

}  // namespace fluency::cli

int main(int argc, char** argv) {
  return fluency::statusAfterOutput("talvex-cli", fluency::cli::runCommandLine(argc, argv));
}
