// Cells as text and date serials.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "datasource/memory_source.h"
#include "platform/regional/regional.h"

namespace zumt::test {
namespace {

constexpr double kTime90507 = (9 * 3600 + 5 * 60 + 7) / 86400.0;

// The time of day as the C locale shows it. Windows has no locale a test can
// choose: there the time follows the user's regional settings (wine's
// Russian ones write the hour with two digits), so the cases take it from
// the regional formats; the dates, numbers and the 1900 system's days stay
// fixed, since the Windows runs use a Russian user locale.
std::string TimeOfDay(int hour, int minute, int second) {
#ifdef _WIN32
  return regional::FormatTime(hour, minute, second);
#else
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, minute, second);
  return text;
#endif
}

TEST(CellToText, CasesInTheCLocale) {
  ScopedLocale locale("C");
  const struct {
    Cell cell;
    std::string text;
  } cases[] = {
      {E(), ""},
      {Err(0x2A), ""},
      {T("0606024"), "0606024"},
      {T(" a\r\nb "), " a\r\nb "},
      {N(606024), "606024"},
      {N(-3), "-3"},
      {N(0), "0"},
      {N(-0.0), "0"},
      {N(999999999999999), "999999999999999"},
      {N(1.5), "1,5"},
      {N(-2.25), "-2,25"},
      {N(0.1 + 0.2), "0,3"},
      {N(1.0 / 3), "0,333333333333333"},
      {N(123456.7890123456789), "123456,789012346"},
      {N(0.0001), "0,0001"},
      {N(0.00001), "1E-05"},
      {N(1.5e20), "1,5E+20"},
      {N(1e15), "1E+15"},
      {N(-1.25e-300), "-1,25E-300"},
      {B(true), "True"},
      {B(false), "False"},
      {D(39877), "05.03.2009"},
      {D(39877 + kTime90507), "05.03.2009 " + TimeOfDay(9, 5, 7)},
      {D(39877.9999999), "06.03.2009"},  // rounds to the next midnight
      {D(0.5), TimeOfDay(12, 0, 0)},
      {D(kTime90507), TimeOfDay(9, 5, 7)},
      {D(0), TimeOfDay(0, 0, 0)},
      {D(1), "01.01.1900"},
      {D(59), "28.02.1900"},
      {D(60), "29.02.1900"},  // the day the 1900 system counts though it never was
      {D(61), "01.03.1900"},
      {D(36526), "01.01.2000"},
      {D(36585), "29.02.2000"},
      {D(2958465), "31.12.9999"},
      {D(-1), "-1"},  // no such date: the number
      {D(2958466), "2958466"},
  };
  for (const auto& c : cases) EXPECT_EQ(datasource::CellToText(c.cell), c.text) << c.cell.number;
}

}  // namespace
}  // namespace zumt::test
