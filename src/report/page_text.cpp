// SPDX-License-Identifier: MIT
#include "report/page_text.h"

#include <cmath>
#include <cstdint>

#include "analysis/text_decoding.h"
#include "common/number_format.h"

namespace fluency::report {

namespace {

// U+FFFD in UTF-8. It is three bytes long, so the escaping functions below take it for an ordinary
// multi-byte character and copy it.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

/// Calls emit(piece, isAscii) for each valid sequence and for U+FFFD in place of each byte
/// that starts none.
template <typename Emit>
void forEachCharacter(std::string_view text, Emit emit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      emit(kReplacement);
      // Moving on by a single byte keeps the loop going forward and gives each bad byte its own
      // mark: "a\xFF\xFFb" comes out as a, two marks, b.
      ++i;
    } else {
      emit(text.substr(i, length));
      i += length;
    }
  }
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string out;
  // A first guess only: a replaced byte grows from one byte to three, so the result can be longer
  // than text.
  out.reserve(text.size());
  forEachCharacter(text, [&](std::string_view piece) { out += piece; });
  return out;
}

void appendHtml(std::string& out, std::string_view text) {
  forEachCharacter(text, [&](std::string_view piece) {
    // The characters that HTML gives a meaning are all single bytes, so longer pieces need no
    // escaping.
    if (piece.size() > 1) {
      out += piece;
      return;
    }
    const char c = piece[0];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
      case '\n':
        out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += kReplacement;
        } else {
          out += c;
        }
    }
  });
}

std::string html(std::string_view text) {
  std::string out;
  appendHtml(out, text);
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  forEachCharacter(text, [&](std::string_view piece) {
    // Valid in JSON, but older JavaScript takes these two as line ends inside a string literal.
    // They must be tested before the branch that copies every multi-byte piece.
    if (piece == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (piece == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else if (piece.size() > 1) {
      out += piece;
    } else {
      const auto c = static_cast<unsigned char>(piece[0]);
      if (c == '"') {
        out += "\\\"";
      } else if (c == '\\') {
        out += "\\\\";
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7F) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else {
        out += static_cast<char>(c);
      }
    }
  });
  out += '"';
}

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  appendShortest(out, value);
}

std::string number(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

}  // namespace fluency::report
