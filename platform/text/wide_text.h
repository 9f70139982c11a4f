// Utf8ToWide and WideToUtf8: the program's UTF-8 strings as the UTF-16 that Windows' wide calls take, and
// back.
#pragma once

#include <string>
#include <string_view>

namespace zumt::text {

// Paths and texts are UTF-8 inside the program; on Windows they become
// UTF-16 only where a wide system call takes or gives them. Each wchar_t
// holds one UTF-16 unit (on platforms whose wchar_t is wider, too, so that
// the conversion can be tested anywhere).

// Malformed UTF-8 bytes become U+FFFD, one per byte.
std::wstring Utf8ToWide(std::string_view utf8);

// Lone surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace zumt::text
