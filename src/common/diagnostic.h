// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace fluency {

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

/// A step's value, or the diagnostic of why the step failed. Every step that can fail gives
/// one, from the file system up to the run; Result<void> is a step that gives no value.
template <typename T>
class [[nodiscard]] Result {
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

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;                                           ///< a success
  Result(Diagnostic failure) : failure_(std::move(failure)) {}  // NOLINT: so is a failure

  explicit operator bool() const { return !failure_.has_value(); }
  /// Why the step failed; only for a failed result.
  const Diagnostic& failure() const { return *failure_; }

 private:
  std::optional<Diagnostic> failure_;
};

/// The failure of a step below the data files (the file system, the folder, the table): a
/// text that names no file and no line.
inline Diagnostic failureText(std::string text) { return {{}, 0, std::move(text)}; }

}  // namespace fluency
