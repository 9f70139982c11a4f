// Regional date, time and number formats on POSIX, from the C library's
// locale database. The locale name is looked up in the environment on every
// call, so a change of the user's settings shows in the next report entry.
// The C and POSIX locales (and a locale that cannot be loaded) get the
// Russian formats.
#include "platform/regional/regional.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/regional/regional_formats.h"
#include "platform/text/civil_date.h"

namespace zumt::regional {
namespace {

// The C locale in any spelling: "C", "POSIX", "C.UTF-8", "C.utf8@x" ...
bool IsCLocale(const std::string& name) {
  const std::string base = name.substr(0, name.find_first_of(".@"));
  return base.empty() || base == "C" || base == "POSIX";
}

// The category's data comes with the same name's LC_CTYPE, whose code set
// tells how that data is encoded.
locale_t OpenLocale(int mask, const std::string& name) {
  if (IsCLocale(name)) return static_cast<locale_t>(0);
  return newlocale(mask, name.c_str(), static_cast<locale_t>(0));
}

// Text from the locale database in the locale's own code set, as UTF-8
// (the program's strings are UTF-8). Unconvertible text is kept as it is.
std::string ToUtf8(const std::string& text, locale_t locale) {
  const std::string codeset = nl_langinfo_l(CODESET, locale);
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || codeset == "UTF-8" || codeset == "utf8") return text;
  const iconv_t cd = iconv_open("UTF-8", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return text;
  out.resize(out.size() - outLeft);
  return out;
}

// The locale name that governs a category (LC_TIME or LC_NUMERIC): LC_ALL,
// then the category's variable, then LANG; empty when none is set.
std::string LocaleNameFor(const char* categoryVariable) {
  for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

struct TimeFormats::Locale {
  explicit Locale(locale_t handle) : handle(handle) {}
  ~Locale() { freelocale(handle); }
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;
  locale_t handle;
  std::string dateFormat = "%d.%m.%Y";
};

TimeFormats::TimeFormats() {
  const locale_t handle = OpenLocale(LC_TIME_MASK | LC_CTYPE_MASK, LocaleNameFor("LC_TIME"));
  if (!handle) return;
  locale_ = std::make_unique<Locale>(handle);
  const std::string date = nl_langinfo_l(D_FMT, handle);
  if (!date.empty()) locale_->dateFormat = date;
  const std::string time = nl_langinfo_l(T_FMT, handle);
  if (!time.empty()) time_ = ParseTimeLayout(time, nl_langinfo_l(T_FMT_AMPM, handle));
  time_.separator = ToUtf8(time_.separator, handle);
  time_.am = ToUtf8(nl_langinfo_l(AM_STR, handle), handle);
  time_.pm = ToUtf8(nl_langinfo_l(PM_STR, handle), handle);
}

TimeFormats::~TimeFormats() = default;

std::string TimeFormats::FormatDate(int year, int month, int day) const {
  if (!locale_ || month < 1 || month > 12 || day < 1 || day > 31) return RussianDate(year, month, day);
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  const long days = text::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  tm.tm_yday = static_cast<int>(days - text::DaysFromCivil(year, 1, 1));
  char buffer[256];
  const std::size_t n = strftime_l(buffer, sizeof buffer, locale_->dateFormat.c_str(), &tm, locale_->handle);
  if (n == 0) return RussianDate(year, month, day);
  return ToUtf8(std::string(buffer, n), locale_->handle);
}

std::string ReadDecimalSeparator() {
  const locale_t numeric = OpenLocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, LocaleNameFor("LC_NUMERIC"));
  if (!numeric) return ",";
  const std::string radix = ToUtf8(nl_langinfo_l(RADIXCHAR, numeric), numeric);
  freelocale(numeric);
  return radix.empty() ? "," : radix;
}

LocalTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void ReloadRegionalSettings() {}

}  // namespace zumt::regional
