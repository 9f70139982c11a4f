// ParseShortDecimal: the forms it takes read to the bit as the full conversion reads them; the rest left to it.
#include "platform/text/short_decimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace zumt::text {
namespace {

double Full(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
  return v;
}

TEST(ShortDecimal, TakesPlainDecimalsAsTheFullConversionDoes) {
  for (const char* s : {"0", "-0", "12", "007", "0.1", "-0.25", "1.", ".5", "-.5", "3.14159265358979",
                        "999999999999999", "0.00000000000001", "123456789012.345", "9007199254740.99"}) {
    const std::optional<double> v = ParseShortDecimal(s);
    ASSERT_TRUE(v) << s;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(Full(s))) << s;
  }
}

TEST(ShortDecimal, LeavesEveryOtherFormToTheFullConversion) {
  for (const char* s : {"", "-", ".", "-.", "+1", "1e5", "1E5", " 1", "1 ", "1.2.3", "--1", "1-",
                        "1234567890123456", "0.1234567890123456", "0.000000000000001", "12345678901234567", "0x10", "inf", "nan",
                        "1,5"}) {
    EXPECT_FALSE(ParseShortDecimal(s)) << s;
  }
}

// Every short form of random digits and point placement, against the full
// conversion bit for bit: the one-division shortcut is exact only while the
// digits and the power of ten are both exact doubles.
TEST(ShortDecimal, RandomShortFormsMatchTheFullConversion) {
  std::mt19937_64 random(20261213);
  for (int n = 0; n < 200000; ++n) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::string s = random() % 4 == 0 ? "-" : "";
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    for (int i = 0; i < digits; ++i) {
      if (i == point) s += '.';
      s += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) s += '.';
    const std::optional<double> v = ParseShortDecimal(s);
    ASSERT_TRUE(v) << s;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*v), std::bit_cast<std::uint64_t>(Full(s))) << s;
  }
}

}  // namespace
}  // namespace zumt::text
