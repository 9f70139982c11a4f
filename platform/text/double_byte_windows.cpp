// DoubleByteToUtf8 on Windows: MultiByteToWideChar, one character at a time past a bad byte.
#include <windows.h>

#include <string>

#include "platform/text/codepage.h"
#include "platform/text/double_byte.h"
#include "platform/text/wide_text.h"

namespace zumt::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The UTF-16 of `count` bytes at `p`, strictly: empty when they are not
// whole valid characters of the code page.
std::wstring Strict(const char* p, int count, UINT codepage) {
  const int n = MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, p, count, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, p, count, wide.data(), n);
  return wide;
}

}  // namespace

std::string DoubleByteToUtf8(std::string_view bytes, int codepage) {
  const UINT cp = static_cast<UINT>(codepage);
  if (!IsValidCodePage(cp)) return Cp1251ToUtf8(bytes);
  if (bytes.empty()) return {};
  // The whole text at once when it is valid, as nearly all text is.
  if (bytes.size() < 0x7FFFFFFF) {
    const std::wstring whole = Strict(bytes.data(), static_cast<int>(bytes.size()), cp);
    if (!whole.empty()) return WideToUtf8(whole);
  }
  // Otherwise a character at a time, so that only the bad byte is lost
  // (the converter's own default would replace it with its own character).
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char* p = bytes.data() + i;
    const bool lead = IsDBCSLeadByteEx(cp, static_cast<BYTE>(*p)) != 0;
    if (lead && i + 1 < bytes.size()) {
      const std::wstring pair = Strict(p, 2, cp);
      if (!pair.empty()) {
        out += WideToUtf8(pair);
        i += 2;
        continue;
      }
    }
    const std::wstring single = lead ? std::wstring() : Strict(p, 1, cp);
    if (single.empty())
      AppendUtf8(out, kReplacement);
    else
      out += WideToUtf8(single);
    ++i;
  }
  return out;
}

}  // namespace zumt::text
