// RichText and the _xHHHH_ escapes: decoded into UTF-8 through the shared UTF-16 decoder (ECMA-376 Part 1, 22.9.2.19 ST_Xstring).
#include "platform/spreadsheet/xlsx/rich_text.h"

#include <cstdint>

#include "platform/text/utf16.h"

namespace zumt::spreadsheet::xlsx {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of an escape "_xHHHH_" at the start of `s`, or -1.
int Escape(std::string_view s) {
  if (s.size() < 7 || s[0] != '_' || (s[1] != 'x' && s[1] != 'X') || s[6] != '_') return -1;
  int v = 0;
  for (int i = 2; i < 6; ++i) {
    const int h = Hex(s[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::string DecodeEscapes(std::string_view text) {
  std::string out;
  AppendDecoded(out, text);
  return out;
}

void AppendDecoded(std::string& out, std::string_view text) {
  std::size_t pos = text.find('_');
  out.append(text.substr(0, pos));
  if (pos == std::string_view::npos) return;
  text::Utf16Decoder utf16;
  while (pos < text.size()) {
    const int unit = Escape(text.substr(pos));
    if (unit >= 0) {
      const std::uint8_t le[2] = {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)};
      utf16.Append(out, le, 1);
      pos += 7;
      continue;
    }
    utf16.Finish(out);
    const std::size_t next = text.find('_', pos + 1);
    const std::size_t end = next == std::string_view::npos ? text.size() : next;
    out.append(text.substr(pos, end - pos));
    pos = end;
  }
  utf16.Finish(out);
}

std::string RichText::Take() {
  std::string out;
  TakeInto(out);
  return out;
}

void RichText::TakeInto(std::string& out) {
  AppendDecoded(out, raw_);
  raw_.clear();
  inT_ = false;
  phonetic_ = 0;
}

}  // namespace zumt::spreadsheet::xlsx
