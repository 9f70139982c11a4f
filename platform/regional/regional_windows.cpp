// Regional date, time and number formats on Windows: the user's regional
// settings from GetLocaleInfoEx, read at first use and kept until the window
// hears of a change (WM_SETTINGCHANGE) and calls ReloadRegionalSettings.
#include <windows.h>

#include <memory>
#include <mutex>

#include "platform/regional/regional.h"
#include "platform/regional/regional_formats.h"
#include "platform/text/civil_date.h"
#include "platform/text/wide_text.h"

namespace zumt::regional {
namespace {

// What the report and the query engine need of the settings.
struct Settings {
  std::wstring shortDate;  // the short date picture, "dd.MM.yyyy"
  TimeLayout time;
  std::string decimal = ",";
};

// One item of the user's settings as UTF-16; empty when it cannot be read.
std::wstring Info(LCTYPE item) {
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, nullptr, 0);
  if (n <= 1) return {};
  std::wstring value(static_cast<std::size_t>(n), L'\0');
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, value.data(), n) <= 0) return {};
  value.resize(static_cast<std::size_t>(n - 1));  // the terminating null
  return value;
}

std::shared_ptr<const Settings> ReadSettings() {
  auto settings = std::make_shared<Settings>();
  settings->shortDate = Info(LOCALE_SSHORTDATE);
  const std::wstring time = Info(LOCALE_STIMEFORMAT);
  if (!time.empty()) settings->time = ParseWindowsTimeLayout(text::WideToUtf8(time));
  settings->time.am = text::WideToUtf8(Info(LOCALE_SAM));
  settings->time.pm = text::WideToUtf8(Info(LOCALE_SPM));
  const std::wstring decimal = Info(LOCALE_SDECIMAL);
  if (!decimal.empty()) settings->decimal = text::WideToUtf8(decimal);
  return settings;
}

std::mutex settingsMutex;
std::shared_ptr<const Settings> currentSettings;

std::shared_ptr<const Settings> CurrentSettings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (!currentSettings) currentSettings = ReadSettings();
  return currentSettings;
}

}  // namespace

struct TimeFormats::Locale {
  std::shared_ptr<const Settings> settings;
};

TimeFormats::TimeFormats() : locale_(std::make_unique<Locale>(Locale{CurrentSettings()})) {
  time_ = locale_->settings->time;
}

TimeFormats::~TimeFormats() = default;

std::string TimeFormats::FormatDate(int year, int month, int day) const {
  // GetDateFormatEx takes years 1601..30827 only.
  const std::wstring& picture = locale_->settings->shortDate;
  if (picture.empty() || year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31)
    return RussianDate(year, month, day);
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(year);
  date.wMonth = static_cast<WORD>(month);
  date.wDay = static_cast<WORD>(day);
  // A day the month does not have (29.02.1900, which the 1900 date system
  // counts) has no place in the system's calendar: SystemTimeToFileTime
  // refuses it on Windows, but wine moves it on to the 1st of March, so the
  // check is ours.
  const auto m = static_cast<unsigned>(month);
  const std::int64_t daysInMonth = text::DaysFromCivil(m == 12 ? year + 1 : year, m == 12 ? 1 : m + 1, 1) -
                                   text::DaysFromCivil(year, m, 1);
  if (day > daysInMonth) return RussianDate(year, month, day);
  // The day of the week, for a picture that names it ("ddd"): through the FILETIME.
  FILETIME asFileTime;
  if (!SystemTimeToFileTime(&date, &asFileTime) || !FileTimeToSystemTime(&asFileTime, &date))
    return RussianDate(year, month, day);
  wchar_t buffer[256];
  const int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &date, picture.c_str(), buffer, 256, nullptr);
  if (n <= 1) return RussianDate(year, month, day);
  return text::WideToUtf8(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
}

std::string ReadDecimalSeparator() { return CurrentSettings()->decimal; }

LocalTime LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void ReloadRegionalSettings() {
  std::shared_ptr<const Settings> fresh = ReadSettings();
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentSettings = std::move(fresh);
}

}  // namespace zumt::regional
