// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "report/page_text.h"

namespace fluency::report {

/// Writes JSON objects and arrays into a text, separating their members: what the report page
/// reads as data.
class JsonWriter {
 public:
  // The writer keeps a reference to out, so the text must outlive it. What out already holds does
  // not matter: first_ starts true, so no comma goes before the first bracket.
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  // No stack of brackets is kept, so the caller must pass the one that matches its open. The
  // closed object or array is now a member itself, so whatever follows it needs a comma.
  JsonWriter& close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  JsonWriter& key(std::string_view name) {
    separate();
    appendJsonString(out_, name);
    out_ += ':';
    // The value after the colon must get no comma, and its own separate() then clears the flag for
    // the next member.
    first_ = true;
    return *this;
  }
  JsonWriter& text(std::string_view value) {
    separate();
    appendJsonString(out_, value);
    return *this;
  }
  JsonWriter& number(double value) {
    separate();
    appendNumber(out_, value);
    return *this;
  }
  JsonWriter& integer(long long value) {
    separate();
    out_ += std::to_string(value);
    return *this;
  }
  JsonWriter& boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    return *this;
  }
  JsonWriter& field(std::string_view name, std::string_view value) { return key(name).text(value); }
  JsonWriter& field(std::string_view name, long long value) { return key(name).integer(value); }
  JsonWriter& flag(std::string_view name, bool value) { return key(name).boolean(value); }

 private:
  // Every member passes here before it is written. For example, open('{'), field("a", 1),
  // field("b", 2), close('}') give {"a":1,"b":2}.
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

}  // namespace fluency::report
