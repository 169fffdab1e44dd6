// SPDX-License-Identifier: MIT
#include "analysis/text_decoding.h"

#include <algorithm>
#include <array>

#include "analysis/byte_scan.h"

namespace fluency {

namespace {

// Turns the raw bytes of a text into UTF-8 in place and provides the code point helpers for
// reading the result. decodeText tries the encodings in a fixed order: UTF-16 by its mark, UTF-8
// by its mark, unmarked bytes that are valid UTF-8, and last one code point per byte. The helpers
// that step through text and trim it do not validate, so they rely on text that has already passed
// decodeText or isValidUtf8.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

/// The UTF-16 bytes (after the byte-order mark) as UTF-8 text.
Result<std::string> decodeUtf16(std::string_view bytes, bool bigEndian) {
  constexpr const char* kUnpaired = "the UTF-16 text holds an unpaired surrogate";
  if (bytes.size() % 2 != 0) return failureText("the UTF-16 text has an odd number of bytes");
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const char32_t a = byteAt(bytes, i);
    const char32_t b = byteAt(bytes, i + 1);
    return bigEndian ? ((a << 8) | b) : ((b << 8) | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t u = unitAt(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The size is even, so a unit that starts before the end has both its bytes.
      if (i + 2 >= bytes.size()) return failureText(kUnpaired);
      const char32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return failureText(kUnpaired);
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return failureText(kUnpaired);
    }
    appendUtf8(out, u);
  }
  return out;
}

// Zero of every run of ten decimal digits (Unicode category Nd); each run holds 0 to 9 in order.
constexpr std::array<char32_t, 77> kDigitZeros = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x10D40,
    0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x116D0,
    0x116DA, 0x11730, 0x118E0, 0x11950, 0x11BF0, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16130,
    0x16A60, 0x16AC0, 0x16B50, 0x16D70, 0x1CCF0, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6,
    0x1E140, 0x1E2F0, 0x1E4F0, 0x1E5F1, 0x1E950, 0x1FBF0, 0x110000};

}  // namespace

// Returns the length of the well-formed sequence at i, or 0 if it is malformed or cut short. The
// index must lie inside the text, since the lead byte is read unchecked.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const std::uint8_t lead = byteAt(text, i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte ever needs a narrower range than 80 to BF, because it holds the highest
  // bits after the lead. E0 9F BF would spell 0x7FF, which fits in two bytes, and ED A0 80 would
  // spell the surrogate 0xD800.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // C0 and C1 are left out because they could only spell ASCII in two bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;  // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  const std::uint8_t second = byteAt(text, i + 1);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    const std::uint8_t c = byteAt(text, i + k);
    if (c < 0x80 || c > 0xBF) return 0;
  }
  return length;
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // Runs of ASCII are the common case.
    i = scan::asciiRunEnd(s, i);
    // The ASCII run may reach the end, where there is no lead byte to read.
    if (i >= n) break;
    const std::size_t length = utf8SequenceLength(s, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// On failure the bytes stay as they were, since both failing paths return before any change.
Result<void> decodeText(std::string& bytes) {
  // This view points into the string, so each branch that changes the string returns without using
  // the view again.
  const std::string_view view(bytes);
  const bool littleEndianMark =
      view.size() >= 2 && byteAt(view, 0) == 0xFF && byteAt(view, 1) == 0xFE;
  const bool bigEndianMark = view.size() >= 2 && byteAt(view, 0) == 0xFE && byteAt(view, 1) == 0xFF;
  if (littleEndianMark || bigEndianMark) {
    Result<std::string> text = decodeUtf16(view.substr(2), bigEndianMark);
    if (!text) return text.failure();
    bytes = std::move(*text);
    return {};
  }
  if (view.size() >= 3 && byteAt(view, 0) == 0xEF && byteAt(view, 1) == 0xBB &&
      byteAt(view, 2) == 0xBF) {
    if (!isValidUtf8(view.substr(3))) {
      return failureText("the file starts with a UTF-8 byte-order mark but is not valid UTF-8");
    }
    bytes.erase(0, 3);
    return {};
  }
  // Empty and pure ASCII input ends here unchanged.
  if (isValidUtf8(view)) return {};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  // Each byte value becomes the code point of the same number, so this step cannot fail: E9 is
  // written as C3 A9. The cast to unsigned keeps bytes from 80 up from turning into huge values
  // where char is signed.
  for (const char c : bytes) appendUtf8(out, static_cast<std::uint8_t>(c));
  bytes = std::move(out);
  return {};
}

// Needs pos at the start of a complete, valid sequence and moves it past that sequence. E3 81 82
// gives 3, then 0xC1, then 0x3042.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
  const std::uint8_t b = byteAt(text, pos);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (byteAt(text, pos + k) & 0x3F);
  pos += len;
  return c;
}

// Steps back over continuation bytes, whose top bits are 10. The end must be above 0, or the
// subtraction wraps.
std::size_t previousCodePointStart(std::string_view text, std::size_t end) {
  std::size_t pos = end - 1;
  while (pos > 0 && (byteAt(text, pos) & 0xC0) == 0x80) --pos;
  return pos;
}

bool isWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int decimalDigitValue(char32_t c) {
  if (c <= U'9') return c >= U'0' ? static_cast<int>(c - U'0') : -1;
  // Finds the largest zero not above c, so 0x665 pairs with 0x660 and gives 5, while 0x66A is 10
  // away and gives -1. Anything up to '9' has already returned, so an entry always precedes the
  // one found.
  const auto after = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), c);
  const char32_t zero = *(after - 1);
  if (c - zero < 10) return static_cast<int>(c - zero);
  return -1;
}

std::string_view trimWhiteSpace(std::string_view text) {
  // An empty optional from the byte scan hands the text to the code point version.
  if (const auto trimmed = scan::trimAsciiWhiteSpace(text)) return *trimmed;
  return trimWhiteSpacePlain(text);
}

// The result is a view into the same memory. Text made up wholly of white space ends the first
// loop at its size, skips the second and comes back empty.
std::string_view trimWhiteSpacePlain(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!isWhiteSpace(nextCodePoint(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previousCodePointStart(text, end);
    // nextCodePoint moves its argument, so a copy keeps start intact as the new end.
    std::size_t probe = start;
    if (!isWhiteSpace(nextCodePoint(text, probe))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Bytes outside A to Z are kept, including those of multi-byte sequences, so valid UTF-8 stays
// valid and the length does not change.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace fluency
