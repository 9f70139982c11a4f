// ParseShortDecimal: digits gathered into one whole number and divided by an exact power of ten.
#include "platform/text/short_decimal.h"

#include <cstdint>

namespace zumt::text {

std::optional<double> ParseShortDecimal(std::string_view text) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = !text.empty() && text.front() == '-';
  std::size_t i = negative ? 1 : 0;
  if (text.size() - i > 16) return std::nullopt;  // more than 15 digits and a point
  std::uint64_t digits = 0;
  int count = 0;
  int point = -1;  // the digits after the point, once it is met
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      ++count;
      if (point >= 0) ++point;
    } else if (c == '.' && point < 0) {
      point = 0;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0 || count > 15) return std::nullopt;  // "." and "-" are no numbers
  const double v = static_cast<double>(digits) / kPowers[point > 0 ? point : 0];
  return negative ? -v : v;
}

}  // namespace zumt::text
