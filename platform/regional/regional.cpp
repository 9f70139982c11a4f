// Regional formats on every platform: time layouts from either platform's
// format notation, the time of day written from a layout, and the free
// functions that take a fresh snapshot of the settings.
#include "platform/regional/regional.h"

#include <cstdio>
#include <vector>

#include "platform/regional/regional_formats.h"

namespace zumt::regional {
namespace {

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// One piece of a strftime format: a literal character, or a conversion with
// its flag characters ("-", "_", "0", "^", "#") and E/O modifier dropped.
struct Piece {
  char conversion = 0;  // 0 for a literal
  char literal = 0;
};

void Split(const std::string& format, const std::string& ampmFormat, int depth, std::vector<Piece>& out) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back({0, format[i]});
      continue;
    }
    ++i;
    while (i < format.size() &&
           (format[i] == '-' || format[i] == '_' || format[i] == '0' || format[i] == '^' || format[i] == '#'))
      ++i;
    while (i < format.size() && format[i] >= '1' && format[i] <= '9') ++i;  // field width
    if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    if (i >= format.size()) break;
    const char c = format[i];
    if (c == 'T') {
      Split("%H:%M:%S", ampmFormat, depth + 1, out);
    } else if (c == 'R') {
      Split("%H:%M", ampmFormat, depth + 1, out);
    } else if (c == 'r' && depth < 2) {
      Split(ampmFormat.empty() ? "%I:%M:%S %p" : ampmFormat, ampmFormat, depth + 1, out);
    } else if (c == '%') {
      out.push_back({0, '%'});
    } else {
      out.push_back({c, 0});
    }
  }
}

}  // namespace

TimeLayout ParseTimeLayout(const std::string& timeFormat, const std::string& ampmFormat) {
  std::vector<Piece> pieces;
  Split(timeFormat, ampmFormat, 0, pieces);
  TimeLayout layout;
  std::size_t hour = pieces.size();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const char c = pieces[i].conversion;
    if (c == 'H' || c == 'I' || c == 'k' || c == 'l') {
      hour = i;
      break;
    }
  }
  if (hour == pieces.size()) return layout;  // no hour at all: keep the defaults
  const Piece& h = pieces[hour];
  layout.twelveHour = h.conversion == 'I' || h.conversion == 'l';
  std::string separator;
  for (std::size_t i = hour + 1; i < pieces.size() && pieces[i].conversion == 0; ++i)
    separator += pieces[i].literal;
  if (!separator.empty()) layout.separator = separator;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].conversion == 'p' || pieces[i].conversion == 'P') {
      layout.twelveHour = true;
      layout.designatorFirst = i < hour;
      break;
    }
  }
  return layout;
}

TimeLayout ParseWindowsTimeLayout(const std::string& picture) {
  TimeLayout layout;
  std::size_t hour = std::string::npos, designator = std::string::npos;
  std::string separator;
  bool quoted = false, afterHour = false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c == '\'') {
      quoted = !quoted;
      continue;
    }
    const bool field = !quoted && (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't');
    if (afterHour && !field) separator += c;
    if (!field) continue;
    if ((c == 'h' || c == 'H') && hour == std::string::npos) {
      hour = i;
      layout.twelveHour = c == 'h';
      layout.hourLeadingZero = i + 1 < picture.size() && picture[i + 1] == c;
      afterHour = true;
      while (i + 1 < picture.size() && picture[i + 1] == c) ++i;
      continue;
    }
    if (c == 't' && designator == std::string::npos) designator = i;
    if (afterHour && c != picture[hour]) afterHour = false;  // the separator ends at the next field
  }
  if (!separator.empty()) layout.separator = separator;
  layout.designatorFirst = designator != std::string::npos && hour != std::string::npos && designator < hour;
  return layout;
}

std::string FormatTimeOfDay(const TimeLayout& layout, int hour, int minute, int second) {
  std::string designator;
  if (layout.twelveHour) {
    designator = hour < 12 ? layout.am : layout.pm;
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  std::string text = layout.hourLeadingZero ? TwoDigits(hour) : std::to_string(hour);
  text += layout.separator + TwoDigits(minute) + layout.separator + TwoDigits(second);
  if (designator.empty()) return text;
  return layout.designatorFirst ? designator + " " + text : text + " " + designator;
}

std::string TimeFormats::FormatTime(int hour, int minute, int second) const {
  return FormatTimeOfDay(time_, hour, minute, second);
}

std::string RussianDate(int year, int month, int day) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", day, month, year);
  return buffer;
}

std::string FormatDate(int year, int month, int day) { return TimeFormats().FormatDate(year, month, day); }

std::string FormatTime(int hour, int minute, int second) {
  return TimeFormats().FormatTime(hour, minute, second);
}

std::string DecimalSeparator() { return ReadDecimalSeparator(); }

std::string CurrentDate() {
  const LocalTime now = LocalNow();
  return FormatDate(now.year, now.month, now.day);
}

std::string CurrentTime() {
  const LocalTime now = LocalNow();
  return FormatTime(now.hour, now.minute, now.second);
}

}  // namespace zumt::regional
