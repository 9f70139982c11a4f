// Connection-string attributes: brace quoting when building, the matching
// reader when opening. Follows the ODBC rules for attribute values: a value
// is either plain text up to the next ";", or "{...}" in which "}}" stands
// for one "}" and ";" and "=" are ordinary characters.
#include "verification/connection_string.h"

#include "platform/text/case_fold.h"

namespace zumt {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ConnectionAttributeValue(std::string_view value) {
  const bool plain = value.find_first_of(";={}") == std::string_view::npos &&
                     (value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
  if (plain) return std::string(value);
  std::string quoted = "{";
  for (const char c : value) {
    quoted += c;
    if (c == '}') quoted += '}';
  }
  quoted += '}';
  return quoted;
}

std::optional<std::string> ConnectionAttribute(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The key runs to the first "="; a piece without one is skipped.
    const std::size_t eq = text.find('=', pos);
    const std::size_t semicolon = text.find(';', pos);
    if (eq == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < eq)) {
      if (semicolon == std::string_view::npos) break;
      pos = semicolon + 1;
      continue;
    }
    const bool wanted = text::EqualsNoCase(TrimBlanks(text.substr(pos, eq - pos)), key);
    std::size_t at = eq + 1;
    std::string value;
    if (at < text.size() && text[at] == '{') {
      // Braced: up to the "}" that is not doubled; what follows it up to
      // the next ";" is ignored.
      bool closed = false;
      for (++at; at < text.size(); ++at) {
        if (text[at] != '}') {
          value += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '}') {
          value += '}';
          ++at;
        } else {
          closed = true;
          ++at;
          break;
        }
      }
      if (!closed) return std::nullopt;
      while (at < text.size() && text[at] != ';') ++at;
    } else {
      const std::size_t end = text.find(';', at);
      value = std::string(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      at = end == std::string_view::npos ? text.size() : end;
    }
    if (wanted) return value;
    pos = at + 1;
  }
  return std::nullopt;
}

}  // namespace zumt
