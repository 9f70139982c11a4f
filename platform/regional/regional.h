// Regional formats of the user's locale: short date, time of day and decimal separator.
#pragma once

#include <string>

namespace zumt::regional {

// Regional formats of the user's settings. On POSIX they are looked up
// afresh on every call (LC_ALL, then the category variable, then LANG), and
// the C/POSIX locale gets the Russian formats: 05.03.2009, 9:05:07 and a ","
// decimal separator. On Windows they are the user's regional settings
// (GetLocaleInfoEx), read at first use and again at ReloadRegionalSettings.

// The short date, e.g. "05.03.2009" (ru_RU, C) or "03/05/2009" (en_US).
std::string FormatDate(int year, int month, int day);

// Hour without a leading zero, two-digit minutes and two-digit seconds
// joined by the regional time separator; a 12-hour clock with its AM/PM
// designator, before or after the time, where the locale uses one.
// "9:05:07" (ru_RU, C), "9:05:07 AM" (en_US).
std::string FormatTime(int hour, int minute, int second);

// The regional decimal separator ("," in ru_RU and C, "." in en_US).
std::string DecimalSeparator();

// Fresh readings of the local clock, formatted as above.
std::string CurrentDate();
std::string CurrentTime();

// Reads the user's regional settings again. On Windows the settings are read
// at first use and kept; the window calls this when the system announces a
// change of them (WM_SETTINGCHANGE). On POSIX every call above reads the
// locale afresh, so this does nothing.
void ReloadRegionalSettings();

}  // namespace zumt::regional
