// Windows-1251 from UTF-8 and back through the Windows code page functions, the tests' own oracle for the report's bytes.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "verification/expected_report.h"

namespace zumt::expect {
namespace {

std::wstring Wide(UINT codepage, DWORD flags, const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(codepage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) throw std::runtime_error("test text not in code page " + std::to_string(codepage) + ": " + text);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codepage, flags, text.data(), size, wide.data(), n);
  return wide;
}

std::string Narrow(UINT codepage, const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // No best-fit letters for Windows-1251 (UTF-8 allows neither flag nor default).
  const DWORD flags = codepage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* used = codepage == CP_UTF8 ? nullptr : &defaulted;
  const int n = WideCharToMultiByte(codepage, flags, wide.data(), size, nullptr, 0, nullptr, used);
  if (n <= 0 || defaulted) throw std::runtime_error("test text not in code page " + std::to_string(codepage));
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codepage, flags, wide.data(), size, out.data(), n, nullptr, used);
  return out;
}

}  // namespace

std::string Cp1251(const std::string& utf8) { return Narrow(1251, Wide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8)); }
std::string Utf8(const std::string& cp1251) { return Narrow(CP_UTF8, Wide(1251, 0, cp1251)); }

}  // namespace zumt::expect
