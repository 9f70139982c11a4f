// Legacy workbooks' code pages on every platform: a byte or two from each
// kind of table, the undefined bytes, an unknown page, and the double-byte
// pages with their broken sequences.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/codepage.h"
#include "platform/text/wide_text.h"

namespace zumt::text {
namespace {

TEST(CodePages, DecodeTheirOwnLetters) {
  struct Case {
    int page;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {866, "\x80\xA0\xF0", "Аа\u0401"},  // DOS Cyrillic
      {20866, "\xC1\xE1", "аА"},          // KOI8-R
      {10007, "\x80\xDF", "А\u044F"},     // Mac Cyrillic
      {1252, "\x80\xE9", "€é"},           // Western
      {1252, "\x81", "\uFFFD"},           // undefined there
      {1250, "\x8A\xE8", "Šč"},           // Central European
      {10000, "\x8E", "é"},               // Mac Roman
      {437, "\xDB", "\u2588"},            // DOS box drawing
      {28595, "\xB0", "А"},               // ISO-8859-5
      {1251, "\x98", "\uFFFD"},           // Windows-1251's one gap
      {1255,
       "\xE0\xF9"
       "A",
       "\u05D0\u05E9"
       "A"},                         // Hebrew letters, each read alone
      {1258, "Vi\xD0", "Vi\u0110"},  // Vietnamese: Latin letters stay themselves
      {12345, "\xC0\xFF", "Ая"},     // unknown: read as Windows-1251
      {932,
       "\x82\xA0"
       "A",
       "\u3042A"},                  // Shift JIS
      {936, "\xC4\xE3", "\u4F60"},  // GBK
      {949, "\xB0\xA1", "\uAC00"},  // Korean
      {950, "\xA4\xA4", "\u4E2D"},  // Big5
      {932, "A\x82", "A\uFFFD"},    // a lead byte cut off at the end
      {936,
       "\xFF"
       "B",
       "\uFFFD"
       "B"},  // a byte that starts nothing
  };
  for (const Case& c : cases) EXPECT_EQ(CodepageToUtf8(c.bytes, c.page), c.utf8) << "code page " << c.page;
}

TEST(WideText, RoundTripsAndReplacesWhatIsMalformed) {
  const std::string cyrillic = "C:\\Отчёты 2009\\форма 12.xls";
  const std::wstring wide = Utf8ToWide(cyrillic);
  EXPECT_EQ(wide.size(), 27u);
  EXPECT_EQ(static_cast<unsigned>(wide[3]), 0x41Eu);  // О
  EXPECT_EQ(WideToUtf8(wide), cyrillic);

  const std::wstring astral = Utf8ToWide("\U0001F600");  // a surrogate pair
  ASSERT_EQ(astral.size(), 2u);
  EXPECT_EQ(static_cast<unsigned>(astral[0]), 0xD83Du);
  EXPECT_EQ(WideToUtf8(astral), "\U0001F600");

  EXPECT_EQ(WideToUtf8(Utf8ToWide("a\xFF"
                                  "b\xC0\xAF")),
            "a\uFFFD"
            "b\uFFFD\uFFFD");                                                      // bad byte, overlong
  EXPECT_EQ(WideToUtf8(Utf8ToWide("\xED\xA0\x80")), "\uFFFD\uFFFD\uFFFD");         // encoded surrogate
  EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC00))), "\uFFFD");  // lone low surrogate
}

}  // namespace
}  // namespace zumt::text
