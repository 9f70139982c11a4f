// The compiled-in Windows-1251 table against the system's iconv, both ways.
#include "platform/text/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace zumt::text {
namespace {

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

TEST(Codepage, Windows1251TableMatchesIconvByteForByte) {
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

}  // namespace
}  // namespace zumt::text
