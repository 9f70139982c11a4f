// Times of day as Windows' regional time pictures lay them out, on every
// platform: the hour's leading zero, the 12-hour clock and its designator's
// place, and separators of any kind.
#include <gtest/gtest.h>

#include "platform/regional/regional_formats.h"

namespace zumt::regional {
namespace {

TEST(WindowsTimeLayout, FromTheRegionsPicture) {
  const int hours[] = {0, 9, 12, 13};
  struct Case {
    const char* picture;
    const char* times[4];  // h:05:07 for each of `hours`
  } cases[] = {
      {"H:mm:ss", {"0:05:07", "9:05:07", "12:05:07", "13:05:07"}},                 // Russian
      {"HH:mm:ss", {"00:05:07", "09:05:07", "12:05:07", "13:05:07"}},              // German
      {"h:mm:ss tt", {"12:05:07 AM", "9:05:07 AM", "12:05:07 PM", "1:05:07 PM"}},  // US
      {"tt hh:mm:ss", {"AM 12:05:07", "AM 09:05:07", "PM 12:05:07", "PM 01:05:07"}},
      {"H.mm.ss", {"0.05.07", "9.05.07", "12.05.07", "13.05.07"}},
      {"HH' h 'mm", {"00 h 05 h 07", "09 h 05 h 07", "12 h 05 h 07", "13 h 05 h 07"}},  // quoted text
  };
  for (const Case& c : cases) {
    TimeLayout layout = ParseWindowsTimeLayout(c.picture);
    layout.am = "AM";
    layout.pm = "PM";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FormatTimeOfDay(layout, hours[i], 5, 7), c.times[i]) << c.picture;
  }
}

TEST(WindowsTimeLayout, APictureWithoutAnHourKeepsTheDefaults) {
  const TimeLayout layout = ParseWindowsTimeLayout("mm:ss");
  EXPECT_EQ(FormatTimeOfDay(layout, 9, 5, 7), "9:05:07");
}

}  // namespace
}  // namespace zumt::regional
