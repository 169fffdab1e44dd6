// SPDX-License-Identifier: MIT
#include "analysis/file_damage.h"

#include <charconv>
#include <cstddef>
#include <optional>

#include "analysis/lines.h"
#include "analysis/text_decoding.h"

namespace fluency {

namespace {

// Explains in at most one note why a file fails to read as a long-form TextGrid. The checks run
// from coarse to fine and the first that matches ends the search: no bytes, a known binary
// signature, undecodable bytes, white space alone, another text form or object, and last a long
// form that stops early. The signatures are compared with the raw bytes, while the later checks
// work on the decoded text and its lines. An empty result means that none of the checks has
// anything to add to the failure passed in.
constexpr std::string_view kSaveAsText =
    "; open it in Praat and save it with \"Save as text file...\", the long text form a run reads";

/// What kind of file other than text the first bytes show, as a note; empty for none known.
std::string knownBinary(std::string_view bytes) {
  const auto at = [&](std::size_t offset, std::string_view magic) {
    // The size test comes first because substr throws when the offset lies past the end, as offset
    // 8 does in a file of five bytes.
    return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
  };
  const auto audio = [](std::string_view what) {
    return "the file is " + std::string(what) +
           " audio, not a TextGrid; keep the recordings out of the data folder, or name them so "
           "that they do not end in .TextGrid";
  };
  if (at(0, "ooBinaryFile")) return "saved in Praat's binary form" + std::string(kSaveAsText);
  // RIFF is a container for other content too, so the form type at byte 8, after the four-byte
  // size, has to match as well; FORM below works the same way.
  if (at(0, "RIFF") && at(8, "WAVE")) return audio("WAV");
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return audio("AIFF");
  if (at(0, "fLaC")) return audio("FLAC");
  if (at(0, "OggS")) return audio("Ogg");
  if (at(0, "ID3")) return audio("MP3");
  if (at(0, "PK\x03\x04")) {
    return "the file is a ZIP archive (or a word-processor or spreadsheet document), not a "
           "TextGrid; export the TextGrid from Praat as a text file";
  }
  if (at(0, "%PDF")) return "the file is a PDF document, not a TextGrid";
  return {};
}

bool holds(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

/// The number after the last equals sign of a line ("intervals: size = 57"), if it is one.
std::optional<std::size_t> declaredNumber(std::string_view line) {
  // "intervals: size = 57" leaves " 57" after the sign, which is trimmed because from_chars does
  // not skip leading white space.
  const std::size_t eq = line.rfind('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view piece = trimWhiteSpace(line.substr(eq + 1));
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece must be digits: "57x" stops before its end, "-1" is no unsigned number, and a
  // value too large for size_t sets the error. Each gives nullopt, so a caller never compares with
  // half a number.
  if (error != std::errc() || end != piece.data() + piece.size() || piece.empty()) {
    return std::nullopt;
  }
  return value;
}

/// Where a long-form TextGrid ends early: inside its last tier, or after a tier when it declares
/// more. Empty when it holds what it declares.
std::string cutShort(const Lines& lines) {
  constexpr std::string_view kNameLead = "name = \"";
  std::size_t names = 0;
  std::size_t last = lines.size();
  std::optional<std::size_t> declaredTiers;
  for (auto at = lines.begin(); at != lines.end(); ++at) {
    const std::string_view line = trimWhiteSpace(*at);
    if (line.starts_with(kNameLead)) {
      ++names;
      last = at.index();
    } else if (names == 0 && !declaredTiers && line.starts_with("size =")) {
      declaredTiers = declaredNumber(line);
    }
  }
  if (names == 0) return {};
  std::string_view name = trimWhiteSpace(lines[last]).substr(kNameLead.size());
  // Where the cut took the closing quote, find gives npos and the rest of the line serves as the
  // name.
  name = name.substr(0, name.find('"'));
  const std::string tier =
      "the tier \"" + std::string(name) + "\" (line " + std::to_string(last + 1) + ")";
  const std::string lastLine = std::to_string(lines.size());
  const std::string advice = ": it was cut short; save it again from Praat, or take it from a copy";
  const std::string_view kindLine = last + 3 < lines.size() ? lines[last + 3] : std::string_view();
  // The tier's item count stands three lines below its name, after xmin and xmax; a file without
  // that line ends within the tier's own header.
  if (last + 3 >= lines.size()) {
    return "the file ends inside " + tier + ", after line " + lastLine + advice;
  }
  const std::string_view word = holds(kindLine, "intervals") ? "intervals"
                                : holds(kindLine, "points")  ? "points"
                                                             : std::string_view();
  const std::optional<std::size_t> declared = declaredNumber(kindLine);
  if (!word.empty() && declared) {
    // A point takes three lines (header, time, mark) and an interval four (header, xmin, xmax,
    // text).
    const std::size_t stride = word == "points" ? 3 : 4;
    std::size_t complete = 0;
    LineCursor line(lines);
    for (std::size_t h = last + 4; h < lines.size() && holds(line.at(h), word); h += stride) {
      // An item counts only if its last line exists. With the name at index 10, interval headers
      // fall at 14, 18 and 22; in a file of 25 lines the third would need index 25, so two are
      // complete.
      if (h + stride - 1 < lines.size()) ++complete;
    }
    if (complete < *declared) {
      return "the file ends inside " + tier + ", after line " + lastLine + ", with " +
             std::to_string(complete) + " of its " + std::to_string(*declared) + " " +
             std::string(word) + advice;
    }
  }
  // Reached when the last tier shows no shortage of items, so the cut, if there is one, fell
  // between tiers.
  if (declaredTiers && *declaredTiers > names) {
    return "the file ends after " + tier + ", at line " + lastLine + ", with " +
           std::to_string(names) + " of the " + std::to_string(*declaredTiers) +
           " tiers it declares" + advice;
  }
  return {};
}

}  // namespace

std::vector<std::string> damageNotes(std::string bytes, const Diagnostic& failure) {
  if (bytes.empty()) {
    return {
        "the file is empty (0 bytes); annotate the response again, or take the file from a "
        "copy"};
  }
  // Has to precede decoding, so that a recording or archive gets its own advice and not the
  // general note that the file is not text.
  if (std::string binary = knownBinary(bytes); !binary.empty()) return {std::move(binary)};
  if (!decodeText(bytes)) return {"the file is not text, and so not a TextGrid"};
  if (trimWhiteSpace(bytes).empty()) {
    return {
        "the file holds only white space; annotate the response again, or take the file "
        "from a copy"};
  }
  const Lines lines = splitLines(bytes);
  const std::string_view first = lines.empty() ? std::string_view() : lines[0];
  // Tested ahead of the branches below: this first line holds "TextGrid" but not "ooTextFile", so
  // it would pass both of them without a note.
  if (holds(first, "Praat chronological TextGrid text file")) {
    return {"saved in Praat's chronological form" + std::string(kSaveAsText)};
  }
  bool named = false;
  for (const std::string_view line : lines) {
    if (holds(line, "name = \"")) {
      named = true;
      break;
    }
  }
  if (holds(first, "ooTextFile")) {
    const std::string_view second = lines.size() > 1 ? lines[1] : std::string_view();
    const std::size_t open = second.find('"');
    if (holds(second, "Object class") && open != std::string_view::npos) {
      std::string_view objectClass = second.substr(open + 1);
      objectClass = objectClass.substr(0, objectClass.find('"'));
      // A prefix is enough, so text after the class name within the quotes does no harm; a class
      // such as "PitchTier" gets the note.
      if (!objectClass.starts_with("TextGrid")) {
        return {"the file is a Praat " + std::string(objectClass) +
                " object, not a TextGrid; keep it out of the data folder, or name it so that "
                "it does not end in .TextGrid"};
      }
    }
    // The long form names each field ("xmin = 0"); the short form writes the values alone.
    if (!named && lines.size() > 7 && !holds(lines[3], "=")) {
      return {"saved in Praat's short text form" + std::string(kSaveAsText)};
    }
  } else if (!named && !holds(first, "TextGrid")) {
    const auto separators = [](std::string_view line) {
      return holds(line, ",") || holds(line, "\t") || holds(line, ";");
    };
    // Both of the first two lines need a separator, so a single comma in a sentence does not make
    // prose a table.
    if (separators(first) && lines.size() > 1 && separators(lines[1])) {
      return {
          "the file is a table (text with commas, semicolons or tabs between its fields), "
          "not a TextGrid; keep it out of the data folder, or name it so that it does not "
          "end in .TextGrid"};
    }
    return {
        "the file is text but not a TextGrid, whose first line reads File type = "
        "\"ooTextFile\"; keep it out of the data folder, or name it so that it does not end "
        "in .TextGrid"};
  }
  // The reader names an item that the file's end cuts off itself.
  if (holds(failure.text, "cut short")) return {};
  // Comes last because it counts lines by the long form's layout, which the checks above have to
  // settle first.
  if (std::string cut = cutShort(lines); !cut.empty()) return {std::move(cut)};
  return {};
}

}  // namespace fluency
