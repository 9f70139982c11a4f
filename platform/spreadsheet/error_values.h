// ErrorValueCode: the error values a formula cell can show, as the legacy format codes them.
#pragma once

#include <optional>
#include <string_view>

namespace zumt::spreadsheet {

// The legacy error code of an error value's text ("#DIV/0!" is 7, "#N/A" is
// 42), compared exactly; nothing for any other text, which each format
// reads its own way.
inline std::optional<int> ErrorValueCode(std::string_view text) {
  static constexpr struct {
    std::string_view text;
    int code;
  } kErrors[] = {{"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
                 {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#N/A", 0x2A}};
  for (const auto& e : kErrors) {
    if (e.text == text) return e.code;
  }
  return std::nullopt;
}

}  // namespace zumt::spreadsheet
