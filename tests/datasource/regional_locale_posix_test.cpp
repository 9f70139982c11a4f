// The regional formats per POSIX locale (LC_ALL, LC_TIME, LC_NUMERIC, LANG and
// the locales' own formats), and cells read as text under them.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "datasource/memory_source.h"
#include "platform/regional/regional.h"
#include "platform/regional/regional_formats.h"

// glibc's newlocale() leaks the search path it builds from LOCPATH on every
// call; only the code-set test sets LOCPATH.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace zumt::test {
namespace {

bool LocaleInstalled(const char* name) {
  const locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (l) freelocale(l);
  return l != static_cast<locale_t>(0);
}

TEST(Regional, DateAndDecimalPerLocale) {
  const struct {
    const char* locale;
    const char* date;  // 2009-03-05
    const char* decimal;
  } cases[] = {
      {"C", "05.03.2009", ","},           {"POSIX", "05.03.2009", ","},
      {"C.UTF-8", "05.03.2009", ","},     {"xx_NOWHERE.UTF-8", "05.03.2009", ","},
      {"ru_RU.UTF-8", "05.03.2009", ","}, {"en_US.UTF-8", "03/05/2009", "."},
  };
  for (const auto& c : cases) {
    const std::string name = c.locale;
    if ((name == "ru_RU.UTF-8" || name == "en_US.UTF-8") && !LocaleInstalled(c.locale)) {
      std::printf("locale %s is not installed; skipped\n", c.locale);
      continue;
    }
    ScopedLocale locale(c.locale);
    EXPECT_EQ(regional::FormatDate(2009, 3, 5), c.date) << c.locale;
    EXPECT_EQ(regional::DecimalSeparator(), c.decimal) << c.locale;
    EXPECT_EQ(datasource::CellToText(N(2.5)), std::string("2") + c.decimal + "5") << c.locale;
  }
}

// The hour never has a leading zero (glibc's ru_RU and en_US formats would
// give one); the 12-hour clock and the designator's place come from the
// locale. Date-time cells read as text follow the same rule.
TEST(Regional, TimeOfDayPerLocale) {
  const int hours[] = {0, 9, 12, 13, 23};
  const struct {
    const char* locale;
    const char* times[5];  // h:05:07 for each of `hours`
  } cases[] = {
      {"C", {"0:05:07", "9:05:07", "12:05:07", "13:05:07", "23:05:07"}},
      {"ru_RU.UTF-8", {"0:05:07", "9:05:07", "12:05:07", "13:05:07", "23:05:07"}},
      {"en_US.UTF-8", {"12:05:07 AM", "9:05:07 AM", "12:05:07 PM", "1:05:07 PM", "11:05:07 PM"}},
  };
  for (const auto& c : cases) {
    if (std::string(c.locale) != "C" && !LocaleInstalled(c.locale)) {
      std::printf("locale %s is not installed; skipped\n", c.locale);
      continue;
    }
    ScopedLocale locale(c.locale);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(regional::FormatTime(hours[i], 5, 7), c.times[i]) << c.locale << " " << hours[i];
      const double serial = 39877 + (hours[i] * 3600 + 5 * 60 + 7) / 86400.0;
      EXPECT_EQ(datasource::CellToText(D(serial)), regional::FormatDate(2009, 3, 5) + " " + c.times[i])
          << c.locale << " " << hours[i];
    }
  }
}

TEST(Regional, LocaleVariablesInOrder) {
  if (!LocaleInstalled("en_US.UTF-8")) GTEST_SKIP() << "en_US.UTF-8 is not installed";
  ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", "en_US.UTF-8"), numeric("LC_NUMERIC", "C"),
      lang("LANG", "ru_RU.UTF-8");
  EXPECT_EQ(regional::FormatDate(2009, 3, 5), "03/05/2009");
  EXPECT_EQ(regional::DecimalSeparator(), ",");
  {
    ScopedEnv empty("LC_ALL", "");  // an empty variable counts as unset
    EXPECT_EQ(regional::FormatDate(2009, 3, 5), "03/05/2009");
  }
  ScopedEnv noTime("LC_TIME", nullptr), enLang("LANG", "en_US.UTF-8"), noNumeric("LC_NUMERIC", nullptr);
  EXPECT_EQ(regional::FormatTime(13, 0, 0), "1:00:00 PM");
  EXPECT_EQ(regional::DecimalSeparator(), ".");
  ScopedEnv cAll("LC_ALL", "C");
  EXPECT_EQ(regional::FormatTime(13, 0, 0), "13:00:00");
}

// Locale data in a code set other than UTF-8 arrives as UTF-8. Builds a
// Greek ISO-8859-7 locale (AM/PM "πμ"/"μμ") in a scratch directory; skipped
// where the locale sources or localedef are missing.
TEST(Regional, LocaleDataInAnotherCodeSetIsConverted) {
  const std::string dir = std::string(ZUMT_BINARY_DIR) + "/datasource_locales";
  const std::string command = "mkdir -p '" + dir + "' && localedef -i el_GR -f ISO-8859-7 '" + dir +
                              "/el_GR.ISO-8859-7' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "cannot build el_GR.ISO-8859-7 with localedef";
  ScopedEnv path("LOCPATH", dir.c_str());
  ScopedLocale locale("el_GR.ISO-8859-7");
  EXPECT_EQ(regional::FormatTime(9, 5, 7), "9:05:07 πμ");
  EXPECT_EQ(regional::FormatTime(21, 5, 7), "9:05:07 μμ");
  EXPECT_EQ(regional::FormatDate(2009, 3, 5), "05/03/2009");
}

// Time layouts of locales that may not be installed here, from their formats.
TEST(Regional, TimeLayoutFromFormat) {
  const struct {
    const char* format;
    const char* ampm;
    const char* separator;
    bool twelveHour, designatorFirst;
  } cases[] = {
      {"%H:%M:%S", "", ":", false, false},     {"%T", "", ":", false, false},
      {"%k.%M.%S", "", ".", false, false},     {"%-H:%M:%S", "", ":", false, false},
      {"%r", "%I:%M:%S %p", ":", true, false}, {"%r", "", ":", true, false},
      {"%l:%M:%S %p", "", ":", true, false},   {"%p %I:%M:%S", "", ":", true, true},
      {"%Hh%Mm%Ss", "", "h", false, false},    {"%OH:%OM", "", ":", false, false},
      {"no hour", "", ":", false, false},
  };
  for (const auto& c : cases) {
    const regional::TimeLayout l = regional::ParseTimeLayout(c.format, c.ampm);
    EXPECT_EQ(l.separator, c.separator) << c.format;
    EXPECT_EQ(l.twelveHour, c.twelveHour) << c.format;
    EXPECT_EQ(l.designatorFirst, c.designatorFirst) << c.format;
  }
}

TEST(Regional, CurrentDateAndTimeHaveTheRegionalShape) {
  ScopedLocale locale("C");
  // dd.mm.yyyy and H:MM:SS, with the fields in range.
  const std::string date = regional::CurrentDate(), time = regional::CurrentTime();
  int day = 0, month = 0, year = 0, hour = -1, minute = -1, second = -1;
  char rest = 0;
  ASSERT_EQ(date.size(), 10u) << date;
  EXPECT_EQ(std::sscanf(date.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &rest), 3) << date;
  EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 2000) << date;
  EXPECT_EQ(std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &rest), 3) << time;
  EXPECT_EQ(time.size(), hour < 10 ? 7u : 8u) << time;
  EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 61) << time;
}

}  // namespace
}  // namespace zumt::test
