// SPDX-License-Identifier: MIT
#pragma once

#include <charconv>
#include <system_error>

#if !defined(_WIN32)
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#if defined(__APPLE__)
#include <xlocale.h>
#endif
#endif

namespace fluency {

#if !defined(_WIN32)
/// std::from_chars for a double in its general format, for standard libraries that lack it
/// (libc++ had none until recent releases: Debian 12's libc++ 14 and the Apple libc++ of
/// its age): reads the longest prefix of [first, last) that
/// from_chars reads (an optional "-", digits with an optional point, an optional exponent;
/// or "inf", "infinity", "nan", "nan(...)" in any case) with strtod in the C locale. Returns
/// what from_chars returns: past the number and no error; `first` and invalid_argument when
/// no number begins there; past the number and result_out_of_range, leaving `value` as it
/// was, when the number rounds to zero or past the largest double.
inline std::from_chars_result realFromCharsPortable(const char* first, const char* last,
                                                   double& value) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  const auto startsWith = [&](const char* at, const char* word) {
    for (; *word != '\0'; ++at, ++word) {
      if (at == last || lower(*at) != *word) return false;
    }
    return true;
  };
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* const unsignedStart = p;
  bool sawDigit = false;
  const auto skipDigits = [&] {
    for (; p != last && digit(*p); ++p) sawDigit = true;
  };
  skipDigits();
  if (p != last && *p == '.') {
    ++p;
    skipDigits();
  }
  const char* end = p;
  if (sawDigit) {
    // An exponent counts only with at least one digit: "1e+" is the number 1 and "e+" is left.
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q != last && (*q == '+' || *q == '-')) ++q;
      if (q != last && digit(*q)) {
        while (q != last && digit(*q)) ++q;
        end = q;
      }
    }
  } else if (startsWith(unsignedStart, "infinity")) {
    end = unsignedStart + 8;
  } else if (startsWith(unsignedStart, "inf")) {
    end = unsignedStart + 3;
  } else if (startsWith(unsignedStart, "nan")) {
    end = unsignedStart + 3;
    const char* q = end;
    if (q != last && *q == '(') {
      ++q;
      while (q != last && (digit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') end = q + 1;
    }
  } else {
    return {first, std::errc::invalid_argument};
  }
  // strtod reads the system's form of numbers from a terminated text; the scan above has
  // already bounded the number, so hexadecimal forms and leading blanks never reach it.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string text(first, end);
  errno = 0;
  const double parsed = strtod_l(text.c_str(), nullptr, cLocale);
  if (errno == ERANGE && (parsed == 0.0 || std::isinf(parsed))) {
    return {end, std::errc::result_out_of_range};
  }
  value = parsed;
  return {end, std::errc()};
}
#endif

/// std::from_chars for a double where the standard library has it, else
/// realFromCharsPortable: the same result either way.
inline std::from_chars_result realFromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars) || defined(_WIN32)
  return std::from_chars(first, last, value);
#else
  return realFromCharsPortable(first, last, value);
#endif
}

}  // namespace fluency
