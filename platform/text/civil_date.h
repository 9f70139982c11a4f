// DaysFromCivil: the one calendar conversion, shared by the workbook readers (date cells) and the regional
// formats.
#pragma once

#include <cstdint>

namespace zumt::text {

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar (month
// 1 to 12, any year), by H. Hinnant's days-from-civil algorithm.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

static_assert(DaysFromCivil(1970, 1, 1) == 0 && DaysFromCivil(1899, 12, 30) == -25569 &&
              DaysFromCivil(2000, 3, 1) == 11017);

}  // namespace zumt::text
