// DoubleByteToUtf8: the East Asian double-byte code pages (932, 936, 949, 950) decoded by the system's
// converter.
#pragma once

#include <string>
#include <string_view>

namespace zumt::text {

// Text in one of the double-byte Windows code pages as UTF-8. Their tables
// are large and these workbooks rare, so the system's own converter reads
// them (iconv on POSIX, MultiByteToWideChar on Windows). A byte that starts
// no valid character (undefined, or a lead byte cut off at the end) becomes
// U+FFFD and decoding goes on after it; a system without the code page
// reads the text as Windows-1251.
std::string DoubleByteToUtf8(std::string_view bytes, int codepage);

}  // namespace zumt::text
