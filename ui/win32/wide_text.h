// Widen and Narrow: the window's UTF-8 strings as the UTF-16 text of the Windows calls, and back.
#pragma once

#include <string>
#include <string_view>

namespace zumt::win32 {

// UTF-8 to UTF-16 (malformed bytes become U+FFFD).
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string Narrow(std::wstring_view utf16);

}  // namespace zumt::win32
