// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/diagnostic.h"

namespace fluency {

/// Turns the bytes of a data file into UTF-8 text, in place. A file that starts with a UTF-16
/// byte-order mark (either order) is UTF-16; one that starts with the UTF-8 mark is UTF-8 and
/// loses the mark; any other file is UTF-8 when it is valid UTF-8, else Latin-1 (one character
/// per byte). Fails with what is wrong with the bytes (a text that names no file), leaving
/// them as they were.
Result<void> decodeText(std::string& bytes);

/// The length of the strict UTF-8 sequence that starts at text[i], or 0 when none does.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

/// True when bytes is strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// The code point that starts at text[pos] of valid UTF-8 text; pos moves past it.
char32_t nextCodePoint(std::string_view text, std::size_t& pos);

/// The start of the code point that ends just before text[end] of valid UTF-8 text.
std::size_t previousCodePointStart(std::string_view text, std::size_t end);

/// True for the Unicode White_Space characters.
bool isWhiteSpace(char32_t c);

/// The value of a decimal digit of any script (Unicode category Nd), or -1.
int decimalDigitValue(char32_t c);

/// text (valid UTF-8) without the white space at both ends.
std::string_view trimWhiteSpace(std::string_view text);

/// trimWhiteSpace one code point at a time, without the fast path for ASCII ends.
std::string_view trimWhiteSpacePlain(std::string_view text);

/// text with its ASCII letters in lower case (asciiLower) or upper case (asciiUpper); every
/// other byte unchanged.
std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

}  // namespace fluency
