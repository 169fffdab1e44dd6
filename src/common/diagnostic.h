// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace fluency {

/// The failure marker: what `fetchLine` gives past the last line and what the per-file step
/// returns for a file whose analysis failed. A row never equals it.
inline constexpr std::string_view ERRSTR = "***";

/// Why a step could not go on. The batch run writes it to the log as one line and hands it to
/// whoever follows the run; the steps below the batch never hold the log.
struct Diagnostic {
  std::string file;      ///< the data file's name; empty when the text names no file
  std::size_t line = 0;  ///< the line of the file (from 1); 0 when there is none
  std::string text;      ///< what was expected or what went wrong

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

/// The diagnostic's line in the log, without a line end: " file, line 14: text",
/// " file: text", or " text" (every diagnostic begins with one blank).
std::string diagnosticLine(const Diagnostic& diagnostic);

/// A step's value, or the diagnostic of why the step failed.
template <typename T>
class Result {
 public:
  Result(T value) : content_(std::move(value)) {}          // NOLINT: a value is a success
  Result(Diagnostic failure) : content_(std::move(failure)) {}  // NOLINT: so is a failure

  explicit operator bool() const { return content_.index() == 0; }
  T& operator*() { return std::get<0>(content_); }
  const T& operator*() const { return std::get<0>(content_); }
  T* operator->() { return &std::get<0>(content_); }
  const T* operator->() const { return &std::get<0>(content_); }
  /// Why the step failed; only for a failed result.
  const Diagnostic& failure() const { return std::get<1>(content_); }

 private:
  std::variant<T, Diagnostic> content_;
};

}  // namespace fluency
