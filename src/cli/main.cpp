// SPDX-License-Identifier: MIT
// talvex-cli: the batch run of Talvex Calculator without a window, for terminals, scripts
// and servers. It writes the message log to standard output as the window's log would hold it.

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
#include "common/licence.h"

namespace {

constexpr std::string_view kUsage =
    "usage: talvex-cli [--report FILE] [--events FILE] [--plain-names] [--jobs N] DIR\n"
    "       talvex-cli --check [--jobs N] DIR\n"
    "       talvex-cli --codebook FILE\n";

// The help begins with the usage line that a usage error shows.
constexpr std::string_view kHelp =
    "usage: talvex-cli [--report FILE] [--events FILE] [--plain-names] [--jobs N] DIR\n"
    "       talvex-cli --check [--jobs N] DIR\n"
    "       talvex-cli --codebook FILE\n"
    "       talvex-cli -h | --help | -V | --version\n"
    "\n"
    "Analyses every TextGrid file of the folder DIR (the names that end in .TextGrid and do\n"
    "not begin with a dot, in the order the folder lists them) and writes one row of 64\n"
    "fluency, accuracy and complexity measures per file to DIR/measures.csv, replacing any\n"
    "earlier table. Each file needs the tiers SYLL, PAUS, ASUN, DYSF and SENT.\n"
    "\n"
    "Standard output receives the run's log, as the window's log shows it: a line\n"
    "'Working on NAME' per file, a diagnostic line (beginning with a blank) for a file\n"
    "that cannot be analysed, and 'All done.' at the end. The run stops at the first file\n"
    "that cannot be analysed; the rows before it stay in the table. A measures.csv that\n"
    "this program did not write is never replaced: the run stops before it. Names that a\n"
    "run skips but that look like data files are named on standard error.\n"
    "\n"
    "Options:\n"
    "  --report FILE  also write FILE: one self-contained HTML page with the run's table,\n"
    "                 each analysed file's tiers on a timeline, and likely annotation\n"
    "                 slips; the table and the log are the same as without it\n"
    "                 FILE is never a data file, the table, or a file that this\n"
    "                 program did not write as a report page\n"
    "  --events FILE  also write FILE: a table with one row per item of the five tiers\n"
    "                 of every analysed file (times, label, what the analysis made of\n"
    "                 it); the table and the log are the same as without it. FILE is\n"
    "                 refused as --report's is\n"
    "  --plain-names  write each row's first cell as the file's name without .TextGrid\n"
    "                 (s01), not as the spreadsheet formula =\"s01\", for R and pandas\n"
    "  --codebook FILE  write nothing else: FILE, a Table Schema (JSON) of the\n"
    "                 table's 65 columns, and beside it the schemas of the events\n"
    "                 table and of the agreement tables (FILE with -events,\n"
    "                 -agreement, -agreement-tiers, -agreement-settings, ... before\n"
    "                 its extension)\n"
    "  --check        write nothing: read every data file as a run would and list, one\n"
    "                 a line as FILE:LINE: text, what would stop a run, every likely\n"
    "                 annotation slip, and the names a run would skip; then a summary\n"
    "  --jobs N       analyse N files at once (default: one per hardware thread); the\n"
    "                 table, the log and the report are the same for every N\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and the licence, and exit\n"
    "  --             end of options: the next argument is the folder, even if it\n"
    "                 begins with -\n"
    "\n"
    "A measure that divides by zero is written N/A. More: man talvex-cli, and the user\n"
    "guide (docs/user-guide.md).\n"
    "\n"
    "Exit status:\n"
    "  0  every data file was analysed\n"
    "  1  a data file could not be analysed, or the folder holds no data file\n"
    "  2  usage error, or the folder or its measures.csv cannot be used, or the report\n"
    "     or the events table cannot be written or would replace a file it must not\n"
    "With --codebook: 0 when written, 2 when a schema cannot be written or would\n"
    "replace a file it must not\n"
    "With --check:\n"
    "  0  every data file would be analysed (likely slips alone are warnings)\n"
    "  1  a data file would stop a run, or the folder holds no data file\n"
    "  2  usage error, or the folder or its measures.csv cannot be used\n";

int usageError(std::string_view why) {
  std::fprintf(stderr, "talvex-cli: %.*s\n%.*s", static_cast<int>(why.size()), why.data(),
               static_cast<int>(kUsage.size()), kUsage.data());
  return 2;
}

#ifdef _WIN32
/// The arguments as UTF-8 text: main's own argv holds them in the ANSI code page, which
/// loses every character of a folder name that the code page lacks.
std::vector<std::string> utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(fluency::toUtf8(wide[i], std::wstring_view(wide[i]).size()));
  }
  LocalFree(wide);
  return arguments;
}
#endif

/// What the command line asks for.
struct Options {
  std::string folder;  ///< as typed
  std::optional<std::string> reportPath;
  std::optional<std::string> eventsPath;
  std::optional<std::string> codebookPath;
  bool plainNames = false;
  unsigned jobs = 0;
  bool check = false;
};

/// For an option that takes a file name (--events FILE or --events=FILE) at argv[i]: the
/// name into path, or the exit status of a usage error.
std::optional<int> fileOption(std::string_view option, int argc, char** argv, int& i,
                              std::optional<std::string>& path) {
  const std::string_view arg = argv[i];
  const std::string name(option.substr(2));
  if (path) return usageError("one " + name + " file only");
  if (arg == option) {
    if (i + 1 >= argc) return usageError(std::string(option) + " needs a file name");
    path = argv[++i];
  } else {
    path = std::string(arg.substr(option.size() + 1));
  }
  if (path->empty()) return usageError("the " + name + " file name is empty");
  return std::nullopt;
}

/// The options of the arguments, or the exit status when there is nothing to run (help,
/// version, a usage error).
std::variant<Options, int> parseArguments(int argc, char** argv) {
  Options options;
  std::string& folder = options.folder;
  std::optional<std::string>& reportPath = options.reportPath;
  unsigned& jobs = options.jobs;
  bool haveFolder = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      fluency::writeText(stdout, kHelp);
      fluency::writeText(stdout, fluency::kAgreementHelp);
      return 0;
    }
    if (!optionsEnded && (arg == "--version" || arg == "-V")) {
      fluency::writeText(stdout, std::string("talvex-cli (Talvex Calculator) ") + TALVEX_VERSION + "\n");
      fluency::writeText(stdout, fluency::kLicenceNotice);
      return 0;
    }
    if (!optionsEnded && arg == "--check") {
      options.check = true;
      continue;
    }
    if (!optionsEnded && (arg == "--report" || arg.starts_with("--report="))) {
      if (reportPath) return usageError("one report only");
      if (arg == "--report") {
        if (i + 1 >= argc) return usageError("--report needs a file name");
        reportPath = argv[++i];
      } else {
        reportPath = std::string(arg.substr(9));
      }
      if (reportPath->empty()) return usageError("the report's file name is empty");
      continue;
    }
    if (!optionsEnded && arg == "--plain-names") {
      options.plainNames = true;
      continue;
    }
    if (!optionsEnded && (arg == "--events" || arg.starts_with("--events="))) {
      if (const auto status = fileOption("--events", argc, argv, i, options.eventsPath)) {
        return *status;
      }
      continue;
    }
    if (!optionsEnded && (arg == "--codebook" || arg.starts_with("--codebook="))) {
      if (const auto status = fileOption("--codebook", argc, argv, i, options.codebookPath)) {
        return *status;
      }
      continue;
    }
    if (!optionsEnded && (arg == "--jobs" || arg.starts_with("--jobs="))) {
      std::string_view count;
      if (arg == "--jobs") {
        if (i + 1 >= argc) return usageError("--jobs needs a number");
        count = argv[++i];
      } else {
        count = arg.substr(7);
      }
      const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), jobs);
      if (error != std::errc() || end != count.data() + count.size() || jobs == 0) {
        return usageError("--jobs needs a whole number above 0, not " + std::string(count));
      }
      continue;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + std::string(arg));
    }
    if (haveFolder) return usageError("one folder only");
    folder = arg;
    haveFolder = true;
  }
  if (options.codebookPath) {
    if (haveFolder || reportPath || options.eventsPath || options.check || options.plainNames ||
        jobs != 0) {
      return usageError("--codebook writes the codebook alone: no folder and no other option");
    }
    return options;
  }
  if (!haveFolder) {
    return usageError("no folder given: name the folder that holds the TextGrid files");
  }
  // An empty folder text would name the current folder without saying so.
  if (folder.empty()) {
    return usageError(
        "the folder name is empty: name the folder that holds the TextGrid files (. for the "
        "current folder)");
  }
  if (options.check && reportPath) return usageError("--check writes nothing: no --report with it");
  if (options.check && (options.eventsPath || options.plainNames)) {
    return usageError("--check writes nothing: no --events or --plain-names with it");
  }
  return options;
}

}  // namespace

static int runCommandLine(int argc, char** argv) {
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
  if (const std::vector<std::string> given(argv + 1, argv + argc);
      fluency::asksForAgreement(given)) {
    return fluency::runAgreementCommand(given);
  }
  const std::variant<Options, int> parsed = parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Options& options = std::get<Options>(parsed);
  if (options.codebookPath) return fluency::cli::writeCodebookCommand(*options.codebookPath);
  if (options.check) return fluency::cli::checkFolderCommand(options.folder, options.jobs);
  return fluency::cli::runFolderCommand(
      options.folder, options.reportPath, options.jobs, options.eventsPath,
      options.plainNames ? fluency::IdentifierForm::plain : fluency::IdentifierForm::formula);
}

int main(int argc, char** argv) {
  return fluency::statusAfterOutput("talvex-cli", runCommandLine(argc, argv));
}
