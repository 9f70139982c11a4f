// A snapshot of the regional formats, for callers that format many values in
// one go (the query engine reads it once per query instead of once per cell).
// The free functions of regional.h take a fresh snapshot on every call.
#pragma once

#include <memory>
#include <string>

namespace zumt::regional {

// How the region writes a time of day, distilled from its time format.
// On POSIX the hour's padding is not taken from the locale: reports write
// the hour without a leading zero in every locale (glibc's ru_RU and en_US
// formats pad it with %T and %I, the regional convention the reports follow
// does not). Windows says itself whether the hour has a leading zero.
struct TimeLayout {
  std::string separator = ":";   // between hour and minutes, minutes and seconds
  bool twelveHour = false;       // hour 1..12 with a designator
  bool designatorFirst = false;  // "AM 9:05:07" rather than "9:05:07 AM"
  bool hourLeadingZero = false;  // "09:05:07" rather than "9:05:07"
  std::string am, pm;
};

// Derives the layout from a time format in strftime notation (T_FMT, with
// %r standing for `ampmFormat`). Exposed for tests.
TimeLayout ParseTimeLayout(const std::string& timeFormat, const std::string& ampmFormat);

// Derives the layout from a Windows time format picture (LOCALE_STIMEFORMAT:
// "H:mm:ss", "HH:mm:ss", "h:mm:ss tt", "tt hh:mm:ss"; text in single quotes
// is literal). The designators are not in the picture and stay empty.
TimeLayout ParseWindowsTimeLayout(const std::string& picture);

// Writes a time of day as `layout` says: the hour (1..12 with the designator
// on a 12-hour clock), two-digit minutes and seconds.
std::string FormatTimeOfDay(const TimeLayout& layout, int hour, int minute, int second);

// Date and time formats of the user's regional settings, read when
// constructed: on POSIX from the locale database (LC_ALL, then LC_TIME,
// then LANG; the C locale and one that cannot be loaded get the Russian
// formats), on Windows from the user's settings as last read (at first use
// and again at each ReloadRegionalSettings).
class TimeFormats {
 public:
  TimeFormats();
  ~TimeFormats();
  TimeFormats(const TimeFormats&) = delete;
  TimeFormats& operator=(const TimeFormats&) = delete;

  std::string FormatDate(int year, int month, int day) const;
  std::string FormatTime(int hour, int minute, int second) const;

 private:
  struct Locale;                    // the platform's own handle on the settings
  std::unique_ptr<Locale> locale_;  // null: the built-in Russian formats
  TimeLayout time_;
};

// The decimal separator of the user's settings (on POSIX LC_NUMERIC, read afresh).
std::string ReadDecimalSeparator();

// The local clock, to the second.
struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime LocalNow();

// The date as the Russian settings write it, "05.03.2009": the fallback
// wherever the region's own cannot be had.
std::string RussianDate(int year, int month, int day);

}  // namespace zumt::regional
