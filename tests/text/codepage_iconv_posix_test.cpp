// The compiled-in single-byte code page tables against the system's iconv,
// which read legacy workbooks before the tables existed. Where the two
// differ, the tables follow the code pages' current published mappings
// (which Windows' own converter follows as well).
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/text/codepage.h"

namespace zumt::text {
namespace {

// iconv's name of a code page number.
std::string IconvName(int codepage) {
  switch (codepage) {
    case 367:
      return "ASCII";
    case 10000:
      return "MACINTOSH";
    case 10007:
      return "MAC-CYRILLIC";
    case 10029:
      return "MAC-CENTRALEUROPE";
    case 10006:
      return "MAC-GREEK";
    case 10079:
      return "MAC-IS";
    case 10081:
      return "MAC-TURKISH";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    default:
      if (codepage >= 28591 && codepage <= 28605) return "ISO-8859-" + std::to_string(codepage - 28590);
      return "CP" + std::to_string(codepage);
  }
}

// One byte through iconv; U+FFFD where iconv refuses it or iconv does not
// know the code page at all (then the test has nothing to compare).
std::string IconvByte(iconv_t cd, unsigned char byte) {
  char in = static_cast<char>(byte);
  char out[8];
  char* inPtr = &in;
  char* outPtr = out;
  std::size_t inLeft = 1, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return "\xEF\xBF\xBD";
  return std::string(out, sizeof out - outLeft);
}

std::string SystemCp1251ToUtf8(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(bytes.size() * 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

TEST(CodepageTables, Windows1251MatchesIconvByteForByteBothWays) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    // 0x98 is the one byte Windows-1251 leaves undefined.
    const std::string expected = b == 0x98 ? "\xEF\xBF\xBD" : SystemCp1251ToUtf8(byte);
    EXPECT_EQ(Cp1251ToUtf8(byte), expected);
    if (b != 0x98) {
      EXPECT_EQ(Utf8ToCp1251(expected), byte);
    }
  }
}

// Bytes where glibc's table is an older revision of the code page.
bool KnownDifference(int page, int byte) {
  return (page == 10000 && (byte == 0xC6 || byte == 0xF0)) ||  // U+2206 and U+F8FF, not U+0394 and U+E01E
         (page == 10007 && byte == 0xFF);                      // the euro sign, not U+00A4
}

TEST(CodepageTables, AgreeWithIconvOnEveryByte) {
  const int pages[] = {367,   437,   737,   775,   850,   852,   855,   857,   858,   860,   861,
                       862,   863,   864,   865,   866,   869,   874,   1250,  1252,  1253,  1254,
                       1256,  1257,  10000, 10006, 10007, 10029, 10081, 20866, 21866, 28591, 28592,
                       28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};
  // Not compared: 10079, whose glibc table (MAC-IS) is another variant, and
  // 1255 and 1258, which iconv reads as combining sequences: a letter alone
  // gives nothing until the next byte, so byte by byte it lost every
  // letter. Their tables are checked by the code page tests.
  int compared = 0;
  for (const int page : pages) {
    const iconv_t cd = iconv_open("UTF-8", IconvName(page).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    ++compared;
    for (int b = 0; b < 0x100; ++b) {
      if (KnownDifference(page, b)) continue;
      const std::string byte(1, static_cast<char>(b));
      EXPECT_EQ(CodepageToUtf8(byte, page), IconvByte(cd, static_cast<unsigned char>(b)))
          << "code page " << page << ", byte 0x" << std::hex << b;
    }
    iconv_close(cd);
  }
  EXPECT_GT(compared, 30);
}

}  // namespace
}  // namespace zumt::text
