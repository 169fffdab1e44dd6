// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "analysis/measure_table.h"
#include "common/real_from_chars.h"

namespace fluency::cli {

namespace {

constexpr unsigned bit(Mode mode) { return 1U << static_cast<unsigned>(mode); }

/// The modes whose options one scan of the arguments reads. A run, a check and a codebook
/// share one scan, and the options given choose among them afterwards; the agreement's
/// options read their values by rules of their own, so --agreement is looked for before the
/// scan (up to a "--"), and then only the agreement's options are read.
constexpr unsigned kFolderModes =
    bit(Mode::run) | bit(Mode::check) | bit(Mode::codebook) | bit(Mode::help) | bit(Mode::version);
constexpr unsigned kAgreementModes = bit(Mode::agreement);

/// An option's value as given: nullopt when the option ends the arguments.
using Value = std::optional<std::string_view>;

/// Where an option's value goes: into the command line, or a usage error's sentence.
using Store = std::optional<std::string> (*)(CommandLine& line, Value value);

struct OptionSpec {
  std::string_view name;   ///< "--report"
  std::string_view alias;  ///< "-h"; empty for none
  std::string_view value;  ///< the value's word ("FILE"); empty for an option that takes none
  unsigned modes;          ///< the modes that take the option
  /// The help's lines for the option, each but the last ending in a line end; empty keeps it
  /// out of the help (its entry of another mode says it).
  std::string_view help;
  Store store;  ///< where the value goes
  /// The mode the option asks for; for the others, the mode they leave as it is.
  std::optional<Mode> chooses = std::nullopt;
  /// With --check: the usage error of an option that the check does not take.
  std::string_view refusedByCheck = {};
};

std::optional<std::string> fine() { return std::nullopt; }

/// For an option that only chooses a mode, or only ends the options.
std::optional<std::string> storeNothing(CommandLine&, Value) { return fine(); }

/// A run's file option: one only, a name that is not empty.
std::optional<std::string> storeRunFile(std::optional<std::string>& into, Value value,
                                        std::string_view option, std::string_view once,
                                        std::string_view empty) {
  if (into) return std::string(once);
  if (!value) return std::string(option) + " needs a file name";
  if (value->empty()) return std::string(empty);
  into = std::string(*value);
  return fine();
}

/// An agreement option that names a file or a text: one only, not empty.
std::optional<std::string> storeAgreementText(std::optional<std::string>& into, Value value,
                                              std::string_view once, std::string_view missing) {
  if (into) return std::string(once);
  if (!value || value->empty()) return std::string(missing);
  into = std::string(*value);
  return fine();
}

/// A whole number that is all of text.
template <typename Number>
bool wholeNumber(std::string_view text, Number& number) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return error == std::errc() && stop == end;
}

/// A number of seconds from an option's text, within range.
std::optional<double> secondsOf(Value text, SecondsRange range) {
  if (!text) return std::nullopt;
  double value = 0.0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = realFromChars(text->data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value < range.low ||
      value > range.high) {
    return std::nullopt;
  }
  return value;
}

// The options, in the order of the help. An option of several modes that reads its value by
// different rules in the agreement has an entry for each.
constexpr std::array kOptions = std::to_array<OptionSpec>({
    {"--report", "", "FILE", bit(Mode::run),
     "also write FILE: one self-contained HTML page with the run's table,\n"
     "each analysed file's tiers on a timeline, and likely annotation\n"
     "slips; the table and the log are the same as without it\n"
     "FILE is never a data file, the table, or a file that this\n"
     "program did not write as a report page",
     [](CommandLine& line, Value value) {
       return storeRunFile(line.run.reportPath, value, "--report", "one report only",
                           "the report's file name is empty");
     },
     std::nullopt, "--check writes nothing: no --report with it"},
    {"--events", "", "FILE", bit(Mode::run),
     "also write FILE: a table with one row per item of the five tiers\n"
     "of every analysed file (times, label, what the analysis made of\n"
     "it); the table and the log are the same as without it. FILE is\n"
     "refused as --report's is",
     [](CommandLine& line, Value value) {
       return storeRunFile(line.run.eventsPath, value, "--events", "one events file only",
                           "the events file name is empty");
     },
     std::nullopt, "--check writes nothing: no --events or --plain-names with it"},
    {"--plain-names", "", "", bit(Mode::run),
     "write each row's first cell as the file's name without .TextGrid\n"
     "(s01), not as the spreadsheet formula =\"s01\", for R and pandas",
     [](CommandLine& line, Value) {
       line.run.identifiers = IdentifierForm::plain;
       return fine();
     },
     std::nullopt, "--check writes nothing: no --events or --plain-names with it"},
    {"--codebook", "", "FILE", bit(Mode::codebook),
     "write nothing else: FILE, a Table Schema (JSON) of the\n"
     "table's {columns} columns, and beside it the schemas of the events\n"
     "table and of the agreement tables (FILE with -events,\n"
     "-agreement, -agreement-tiers, -agreement-settings, ... before\n"
     "its extension)",
     [](CommandLine& line, Value value) {
       return storeRunFile(line.codebookPath, value, "--codebook", "one codebook file only",
                           "the codebook file name is empty");
     },
     Mode::codebook},
    {"--check", "", "", bit(Mode::check),
     "write nothing: read every data file as a run would and list, one\n"
     "a line as FILE:LINE: text, what would stop a run, every likely\n"
     "annotation slip, and the names a run would skip; then a summary",
     storeNothing, Mode::check},
    {"--jobs", "", "N", bit(Mode::run) | bit(Mode::check),
     "analyse N files at once (default: one per hardware thread); the\n"
     "table, the log and the report are the same for every N",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       if (!value) return "--jobs needs a number";
       if (!wholeNumber(*value, line.run.jobs) || line.run.jobs == 0) {
         std::string why = "--jobs needs a whole number above 0, not ";
         return why += *value;
       }
       return fine();
     }},
    {"--help", "-h", "", bit(Mode::help), "show this text and exit", storeNothing, Mode::help},
    {"--version", "-V", "", bit(Mode::version), "show the version and the licence, and exit",
     storeNothing, Mode::version},
    {"--", "", "", kFolderModes | kAgreementModes,
     "end of options: the next argument is the folder, even if it\n"
     "begins with -",
     storeNothing},

    {"--agreement", "", "FILE", bit(Mode::agreement),
     "compare the folders instead of a run; FILE takes the agreement on\n"
     "the measures",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       if (!line.agreement.table.empty()) return "one agreement table only";
       if (!value || value->empty()) return "--agreement needs a file name";
       line.agreement.table = std::string(*value);
       return fine();
     },
     Mode::agreement},
    {"--tolerance", "", "S", bit(Mode::agreement),
     "seconds within which points and boundaries match (default 0.05)",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       const auto seconds = secondsOf(value, kToleranceRange);
       if (!seconds) return "--tolerance needs seconds from 0 to 10";
       line.agreement.settings.tolerance = *seconds;
       return fine();
     }},
    {"--step", "", "S", bit(Mode::agreement),
     "seconds between the samples that compare PAUS and DYSF (default 0.01)",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       const auto seconds = secondsOf(value, kStepRange);
       if (!seconds) return "--step needs seconds from 0.001 to 10";
       line.agreement.settings.step = *seconds;
       return fine();
     }},
    {"--pair", "", "TABLE", bit(Mode::agreement),
     "pair the files by TABLE, a CSV file with a column per folder (a first\n"
     "line that is not all .TextGrid names is a heading)",
     [](CommandLine& line, Value value) {
       return storeAgreementText(line.agreement.pairingTable, value, "one pairing table only",
                                 "--pair needs a file name");
     }},
    {"--suffix", "", "TEXT", bit(Mode::agreement),
     "NAMETEXT.TextGrid pairs with NAME.TextGrid in any folder",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       if (!line.agreement.suffix.empty()) return "one suffix only";
       if (!value || value->empty() || value->find_first_of("/\\") != std::string_view::npos) {
         return "--suffix needs a text without / or \\";
       }
       line.agreement.suffix = std::string(*value);
       return fine();
     }},
    {"--summary", "", "MEASURES", bit(Mode::agreement),
     "also write FILE-summary.csv and FILE-summary.md: a table for a\n"
     "paper of the measures listed (numbers or titles, comma-separated)",
     [](CommandLine& line, Value value) {
       // The measures are looked up once the folders are known to be right.
       return storeAgreementText(line.summaryList, value, "one --summary only",
                                 "--summary needs measures");
     }},
    {"--icc", "", "FORM", bit(Mode::agreement), "the summary's ICC: A,1 (default), C,1, A,k or C,k",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       const auto named = value ? iccFormNamed(*value) : std::nullopt;
       if (!named) return "--icc needs A,1, C,1, A,k or C,k";
       line.agreement.summaryIcc = *named;
       return fine();
     }},
    {"--bootstrap", "", "N", bit(Mode::agreement),
     "rounds of the bootstrap over files that gives the pooled kappas,\n"
     "percentages and F1s their 95% intervals in FILE-bootstrap (default\n"
     "1000; 0 for none)",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       std::size_t rounds = 0;
       if (!value || value->empty() || !wholeNumber(*value, rounds) || rounds > 1000000) {
         return "--bootstrap needs a whole number of rounds from 0 to 1000000";
       }
       line.agreement.bootstrap.rounds = rounds;
       return fine();
     }},
    {"--seed", "", "S", bit(Mode::agreement),
     "the bootstrap's seed, a whole number (default 1); the intervals are\n"
     "the same for the same seed on any number of threads",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       if (!value || value->empty() || !wholeNumber(*value, line.agreement.bootstrap.seed)) {
         return "--seed needs a whole number";
       }
       return fine();
     }},
    {"--report", "", "PAGE", bit(Mode::agreement),
     "also write PAGE: one self-contained HTML page with the tables, a\n"
     "Bland-Altman plot per measure, and each pair's two timelines (of A and\n"
     "B) with every disagreement marked",
     [](CommandLine& line, Value value) {
       return storeAgreementText(line.agreement.reportPath, value, "one report only",
                                 "--report needs a file name");
     }},
    // The help's --jobs entry says it for the agreement too.
    {"--jobs", "", "N", bit(Mode::agreement), "",
     [](CommandLine& line, Value value) -> std::optional<std::string> {
       if (!value || !wholeNumber(*value, line.agreement.jobs) || line.agreement.jobs == 0) {
         return "--jobs needs a whole number above 0";
       }
       return fine();
     }},
});

/// How each mode is written in the usage lines: after "talvex-cli ", with {NAME} standing
/// for the option NAME (or its alias) and its value; a line end continues the usage on a
/// line of its own, under the first option.
struct ModeSpec {
  Mode mode;
  std::string_view synopsis;
};

constexpr std::array kFolderSynopses = std::to_array<ModeSpec>({
    {Mode::run, "[{--report}] [{--events}] [{--plain-names}] [{--jobs}] DIR"},
    {Mode::check, "{--check} [{--jobs}] DIR"},
    {Mode::codebook, "{--codebook}"},
});
constexpr ModeSpec kHelpSynopsis = {Mode::help, "{-h} | {--help} | {-V} | {--version}"};
constexpr ModeSpec kAgreementSynopsis = {
    Mode::agreement,
    "{--agreement} [{--report}] [{--tolerance}] [{--step}] [{--jobs}]\n"
    "[{--pair} | {--suffix}] [{--summary} [{--icc}]]\n"
    "[{--bootstrap}] [{--seed}] DIR_A DIR_B [DIR_C ...]"};

/// True when every {NAME} of the synopsis names an option (or an alias) of modes.
constexpr bool namesOnlyOptions(const ModeSpec& spec, unsigned modes) {
  for (std::size_t at = spec.synopsis.find('{'); at != std::string_view::npos;
       at = spec.synopsis.find('{', at + 1)) {
    const std::size_t close = spec.synopsis.find('}', at);
    if (close == std::string_view::npos) return false;
    const std::string_view name = spec.synopsis.substr(at + 1, close - at - 1);
    // Not std::ranges: libc++ 14, macOS's library, lacks its algorithms.
    if (std::none_of(kOptions.begin(), kOptions.end(), [&](const OptionSpec& option) {
          return (option.name == name || option.alias == name) && (option.modes & modes) != 0;
        })) {
      return false;
    }
  }
  return true;
}
static_assert(namesOnlyOptions(kFolderSynopses[0], kFolderModes) &&
                  namesOnlyOptions(kFolderSynopses[1], kFolderModes) &&
                  namesOnlyOptions(kFolderSynopses[2], kFolderModes) &&
                  namesOnlyOptions(kHelpSynopsis, kFolderModes) &&
                  namesOnlyOptions(kAgreementSynopsis, kAgreementModes),
              "a usage line names an option that its mode does not take");

/// The most folders compared at once (annotators A to Z).
constexpr std::size_t kMostFolders = 26;

constexpr std::string_view kProgram = "talvex-cli ";

/// text with each {key} replaced by its value.
std::string filled(std::string_view text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out(text);
  for (const auto& [key, value] : values) {
    std::string marker = "{";
    marker += key;
    marker += '}';
    for (std::size_t at = out.find(marker); at != std::string::npos;
         at = out.find(marker, at + value.size())) {
      out.replace(at, marker.size(), value);
    }
  }
  return out;
}

/// The texts that say how many measures there are.
std::string counted(std::string_view text) {
  // The table's columns: the file's identifier, then one per measure.
  return filled(text, {{"measures", std::to_string(kMeasureCount)},
                       {"columns", std::to_string(kMeasureCount + 1)}});
}

/// The option named name (or with the alias name) that one of modes takes.
const OptionSpec& optionNamed(std::string_view name, unsigned modes) {
  for (const OptionSpec& option : kOptions) {
    if ((option.name == name || option.alias == name) && (option.modes & modes) != 0) {
      return option;
    }
  }
  // Not reached: every usage line names options of the table (the static_assert above).
  return kOptions.back();
}

/// A mode's usage: prefix and "talvex-cli ", its synopsis with each option written out.
std::string usageOf(const ModeSpec& spec, std::string_view prefix) {
  const unsigned modes = spec.mode == Mode::agreement ? kAgreementModes : kFolderModes;
  std::string out(prefix);
  out += kProgram;
  const std::string indent(prefix.size() + kProgram.size(), ' ');
  for (std::size_t at = 0; at < spec.synopsis.size();) {
    const char c = spec.synopsis[at];
    if (c == '{') {
      const std::size_t close = spec.synopsis.find('}', at);
      const OptionSpec& option = optionNamed(spec.synopsis.substr(at + 1, close - at - 1), modes);
      out += spec.synopsis.substr(at + 1, close - at - 1);
      if (!option.value.empty()) {
        out += ' ';
        out += option.value;
      }
      at = close + 1;
      continue;
    }
    out += c;
    if (c == '\n') out += indent;
    ++at;
  }
  out += '\n';
  return out;
}

/// The usage lines that a usage error of modes shows.
std::string usageLines(unsigned modes) {
  if (modes == kAgreementModes) return usageOf(kAgreementSynopsis, "usage: ");
  std::string out;
  for (const ModeSpec& spec : kFolderSynopses) {
    out += usageOf(spec, out.empty() ? "usage: " : "       ");
  }
  return out;
}

/// The help's entries of the options of modes: each option and its value, then its help,
/// which starts in the 18th column.
std::string optionList(unsigned modes) {
  constexpr std::size_t kHelpColumn = 17;
  std::string out;
  for (const OptionSpec& option : kOptions) {
    if ((option.modes & modes) == 0 || option.help.empty()) continue;
    // "--" is an option of both scans; the run's list says it.
    if (option.name == "--" && modes == kAgreementModes) continue;
    std::string entry = "  ";
    if (!option.alias.empty()) {
      entry += option.alias;
      entry += ", ";
    }
    entry += option.name;
    if (!option.value.empty()) {
      entry += ' ';
      entry += option.value;
    }
    entry.resize(std::max(entry.size(), kHelpColumn - 2), ' ');
    entry += "  ";
    for (const char c : counted(option.help)) {
      entry += c;
      if (c == '\n') entry += std::string(kHelpColumn, ' ');
    }
    out += entry + "\n";
  }
  return out;
}

constexpr std::string_view kRunAbout =
    "Analyses every TextGrid file of the folder DIR (the names that end in .TextGrid and do\n"
    "not begin with a dot, in the order the folder lists them) and writes one row of {measures}\n"
    "fluency, accuracy and complexity measures per file to DIR/measures.csv, replacing any\n"
    "earlier table. Each file needs the tiers SYLL, PAUS, ASUN, DYSF and SENT.\n"
    "\n"
    "Standard output receives the run's log, as the window's log shows it: a line\n"
    "'Working on NAME' per file, a diagnostic line (beginning with a blank) for a file\n"
    "that cannot be analysed, and 'All done.' at the end. The run stops at the first file\n"
    "that cannot be analysed; the rows before it stay in the table. A measures.csv that\n"
    "this program did not write is never replaced: the run stops before it. Names that a\n"
    "run skips but that look like data files are named on standard error.\n";

constexpr std::string_view kRunClosing =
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

constexpr std::string_view kAgreementAbout =
    "Compares two or more annotations of the same responses: DIR_A, DIR_B, ... hold\n"
    "files of the same names, annotated by different people. Every folder is analysed as a\n"
    "run would, and nothing is written into them. FILE receives the agreement on each of the\n"
    "{measures} measures: with two folders N, means, mean difference B - A with its 95% limits of\n"
    "agreement, mean absolute difference, Pearson r, ICC(A,1) with its 95% confidence\n"
    "interval, then Spearman's rho, the limits' intervals, ICC(C,1), ICC(A,k), ICC(C,k), the\n"
    "mean squares, SEM and Krippendorff's alpha; with more, the figures of all folders\n"
    "together. Beside FILE, named like it with a part before its extension: -tiers (the\n"
    "agreement on the tiers, per file and pooled, with Fleiss' kappa and Krippendorff's\n"
    "alpha for PAUS, DYSF and the AS-units' error flags, the boundaries, pauses and\n"
    "AS-units matched, of A only and of B only, and each file's confusion matrices),\n"
    "-settings (the settings and every file left out, with why), -confusion and\n"
    "-categories (the PAUS and DYSF categories of A against B's, and the kappa of each),\n"
    "and with more than two folders -pairs and -pairs-tiers (every pair of folders).\n"
    "Standard output gets a short summary.\n";

constexpr std::string_view kAgreementClosing =
    "No table replaces a data file, a measures.csv of any folder, or a file that is not\n"
    "such a table written by talvex-cli.\n"
    "Exit status with --agreement:\n"
    "  0  every data file of every folder was compared\n"
    "  1  a file was left out (not in every folder, or not analysed), or none compared\n"
    "  2  usage error, a folder cannot be listed, or a table is refused or cannot be written\n";

/// The option that argument names among those of modes, or nullptr. An option with a value
/// is also named by "NAME=VALUE".
const OptionSpec* optionOf(std::string_view argument, unsigned modes) {
  for (const OptionSpec& option : kOptions) {
    if ((option.modes & modes) == 0) continue;
    if (argument == option.name || (!option.alias.empty() && argument == option.alias)) {
      return &option;
    }
    if (!option.value.empty() && argument.starts_with(option.name) &&
        argument.size() > option.name.size() && argument[option.name.size()] == '=') {
      return &option;
    }
  }
  return nullptr;
}

bool asksForAgreement(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") return false;
    const OptionSpec* option = optionOf(argument, kAgreementModes);
    if (option != nullptr && option->chooses == Mode::agreement) return true;
  }
  return false;
}

/// What is left to say about a run, a check or a codebook once every argument is read:
/// the usage error, if any.
std::optional<std::string> finishFolderModes(CommandLine& line, bool haveFolder,
                                             const std::vector<const OptionSpec*>& given) {
  if (line.mode == Mode::codebook) {
    const bool alone = std::all_of(given.begin(), given.end(), [](const OptionSpec* option) {
      return (option->modes & bit(Mode::codebook)) != 0;
    });
    if (haveFolder || !alone) {
      return "--codebook writes the codebook alone: no folder and no other option";
    }
    return fine();
  }
  if (!haveFolder) return "no folder given: name the folder that holds the TextGrid files";
  // An empty folder text would name the current folder without saying so.
  if (line.run.folder.empty()) {
    return "the folder name is empty: name the folder that holds the TextGrid files (. for the "
           "current folder)";
  }
  if (line.mode == Mode::check) {
    // In the table's order, whatever the order given.
    for (const OptionSpec& option : kOptions) {
      if ((option.modes & bit(Mode::check)) != 0 || option.refusedByCheck.empty()) continue;
      for (const OptionSpec* seen : given) {
        if (seen == &option) return std::string(option.refusedByCheck);
      }
    }
  }
  return fine();
}

std::optional<std::string> finishAgreement(CommandLine& line) {
  const AgreementOptions& options = line.agreement;
  // --agreement's own name can be another option's value ("--report --agreement").
  if (options.table.empty()) return "--agreement needs a file name";
  if (options.folders.size() < 2) {
    return "--agreement needs two folders or more, DIR_A DIR_B [DIR_C ...]";
  }
  if (options.folders.size() > kMostFolders) {
    std::string why = "--agreement compares ";
    return why += std::to_string(kMostFolders) + " folders at most";
  }
  for (const std::string& folder : options.folders) {
    if (folder.empty()) return "a folder name is empty";
  }
  if (options.pairingTable && !options.suffix.empty()) {
    return "--pair and --suffix exclude each other";
  }
  if (line.summaryList) {
    MeasureList named = measuresNamed(*line.summaryList);
    if (!named.unknown.empty() || named.measures.empty()) {
      return "--summary names no measure: " + named.unknown;
    }
    line.agreement.summaryMeasures = std::move(named.measures);
  }
  return fine();
}

}  // namespace

std::variant<CommandLine, UsageError> parseCommandLine(const std::vector<std::string>& arguments) {
  const unsigned modes = asksForAgreement(arguments) ? kAgreementModes : kFolderModes;
  const auto failed = [modes](std::string why) {
    return UsageError{std::move(why), usageLines(modes)};
  };
  CommandLine line;
  if (modes == kAgreementModes) line.mode = Mode::agreement;
  std::vector<const OptionSpec*> given;
  bool haveFolder = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      const OptionSpec* option = optionOf(argument, modes);
      if (option == nullptr) {
        return failed(
            (modes == kAgreementModes ? "unknown option with --agreement: " : "unknown option ") +
            argument);
      }
      Value value;
      if (argument != option->name && argument != option->alias) {  // NAME=VALUE
        value = std::string_view(argument).substr(option->name.size() + 1);
      } else if (!option->value.empty() && i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      if (std::optional<std::string> why = option->store(line, value)) return failed(*why);
      given.push_back(option);
      if (const std::optional<Mode> asked = option->chooses) {
        // --help and --version answer at once, whatever follows.
        if (*asked == Mode::help || *asked == Mode::version) {
          line.mode = *asked;
          return line;
        }
        // A codebook wins over a check: it takes no other option, and says so.
        if (line.mode != Mode::codebook) line.mode = *asked;
      }
      continue;
    }
    if (modes == kAgreementModes) {
      line.agreement.folders.push_back(argument);
      continue;
    }
    if (haveFolder) return failed("one folder only");
    line.run.folder = argument;
    haveFolder = true;
  }
  const std::optional<std::string> why =
      modes == kAgreementModes ? finishAgreement(line) : finishFolderModes(line, haveFolder, given);
  if (why) return failed(*why);
  return line;
}

std::string helpText() {
  std::string out = usageLines(kFolderModes) + usageOf(kHelpSynopsis, "       ");
  out += "\n";
  out += counted(kRunAbout);
  out += "\nOptions:\n";
  out += optionList(kFolderModes);
  out += "\n";
  out += kRunClosing;
  out += "\nAgreement between annotators:\n";
  out += usageOf(kAgreementSynopsis, "  ");
  out += "\n";
  out += counted(kAgreementAbout);
  out += optionList(kAgreementModes);
  out += kAgreementClosing;
  return out;
}

}  // namespace fluency::cli
