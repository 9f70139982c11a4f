// The encoder's answer to text outside Windows-1251 and to broken UTF-8.
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace zumt::text {
namespace {

// Every kind of input the encoder meets, each placed once inside a longer
// run of ASCII and Cyrillic so that a fast path for runs has to hand over to
// the general one and back. The expected bytes are what the report has
// always held for them.
TEST(Codepage, Utf8ToCp1251OutsideTheFastRanges) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp1251;
  };
  const Case cases[] = {
      {"ascii with nul", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"first and last of А..я", "\xD0\x90\xD1\x8F", "\xC0\xFF"},
      {"just outside А..я", "\xD0\x8F\xD1\x90", "\x8F?"},  // Џ is in the code page, ѐ is not
      {"Ё and ё", "\xD0\x81\xD1\x91", "\xA8\xB8"},
      {"ends of the Cyrillic block", "\xD0\x80\xD1\x9F\xD1\xA0\xD1\xBF", "?\x9F??"},
      {"Ґ beyond the block", "\xD2\x90\xD2\x91", "\xA5\xB4"},
      {"Latin-1 and punctuation", "\xC2\xA0\xC2\xA1\xC2\xAB\xE2\x80\x94\xE2\x84\x96", "\xA0?\xAB\x97\xB9"},
      {"top of the table", "\xE2\x84\xA2\xE2\x84\xA3\xE2\x82\xAC", "\x99?\x88"},
      {"four-byte character", "\xF0\x9F\x98\x80", "?"},
      {"lone continuation bytes", "\x80\xBF", "??"},
      {"lead byte without its continuation",
       "\xD0"
       "A\xD1",
       "?A?"},
      {"lead byte before another lead", "\xD0\xD0\x90", "?\xC0"},
      {"overlong forms", "\xC0\x80\xC1\xBF\xE0\x81\x81", "?????"},
      {"overlong three-byte Cyrillic", "\xE0\x90\x90", "\xC0"},
      {"encoded surrogate", "\xED\xA0\x80", "?"},
      {"bytes that never start a character", "\xF5\xFF\xFE", "???"},
      {"three-byte character cut short", "\xE2\x84", "??"},
  };
  const std::string before = "abcdefgh \xD0\x9F\xD1\x80\xD0\xB8", beforeCp = "abcdefgh \xCF\xF0\xE8";
  const std::string after = "\xD0\xB2\xD0\xB5\xD1\x82 12345678", afterCp = "\xE2\xE5\xF2 12345678";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    // Shifted by 0..3 bytes against any grouping of the input into words.
    for (const std::string shift : {"", "1", "12", "123"}) {
      EXPECT_EQ(Utf8ToCp1251(shift + before + c.utf8 + after), shift + beforeCp + c.cp1251 + afterCp);
    }
    std::string out = "x";
    AppendUtf8AsCp1251(out, c.utf8);
    EXPECT_EQ(out, "x" + c.cp1251);
  }
}

}  // namespace
}  // namespace zumt::text
