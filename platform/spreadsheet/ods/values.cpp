// OpenDocument cell values: the XML Schema lexical forms that office:value,
// office:date-value, office:time-value and office:boolean-value use.
#include "platform/spreadsheet/ods/values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/spreadsheet/xml/xml_stream.h"
#include "platform/text/civil_date.h"
#include "platform/text/iso_date.h"

namespace zumt::spreadsheet::ods {

namespace {

// The usual value, digits with at most one point and at most 15 of them,
// read without the general parse: its digits as a whole number and the
// power of ten they are divided by are both exact doubles, so one division
// rounds as the general parse does. Anything else is left to that.
std::optional<double> ParseShortDecimal(std::string_view text) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = text.front() == '-' ? 1 : 0;
  if (text.size() - i > 16) return std::nullopt;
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
  // "1." and ".5" read as numbers too, "." does not.
  if (count == 0 || count > 15) return std::nullopt;
  const double v = static_cast<double>(digits) / kPowers[point > 0 ? point : 0];
  return text.front() == '-' ? -v : v;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  text = TrimXmlSpace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  if (const std::optional<double> v = ParseShortDecimal(text)) return v;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> ParseDate(std::string_view text) {
  // xsd:date and xsd:dateTime: a date always, and a time only with seconds.
  const std::optional<text::CalendarParts> p = text::ParseIso8601(TrimXmlSpace(text));
  if (!p || !p->hasDate || (p->hasTime && !p->hasSeconds)) return std::nullopt;
  // A time zone says where the time was written; the serial keeps the
  // wall-clock time, as the program that wrote it showed it. Unlike the
  // legacy 1900 system, OpenDocument's days count from 1899-12-30 straight
  // through 1900 (no 29 February 1900).
  const std::int64_t days = text::DaysFromCivil(p->year, p->month, p->day) - text::DaysFromCivil(1899, 12, 30);
  // Summed as LibreOffice sums them, so that a date-time reads to the last
  // bit as in the legacy workbook that LibreOffice saves from the same cell.
  return static_cast<double>(days) + p->hour / 24.0 + p->minute / 1440.0 + (p->second + p->fraction) / 86400.0;
}

std::optional<double> ParseDuration(std::string_view text) {
  const std::string_view s = TrimXmlSpace(text);
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  if (i >= s.size() || s[i++] != 'P') return std::nullopt;
  double days = 0, hours = 0, minutes = 0, seconds = 0;
  bool inTime = false, any = false;
  while (i < s.size()) {
    if (s[i] == 'T') {
      if (inTime) return std::nullopt;
      inTime = true;
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
    if (i == start || i >= s.size() || i - start > 20) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + i, v);
    if (r.ec != std::errc() || r.ptr != s.data() + i) return std::nullopt;
    const char unit = s[i++];
    if (!inTime && unit == 'D') {
      days = v;
    } else if (inTime && unit == 'H') {
      hours = v;
    } else if (inTime && unit == 'M') {
      minutes = v;
    } else if (inTime && unit == 'S') {
      seconds = v;
    } else {
      return std::nullopt;  // years and months have no fixed length
    }
    any = true;
  }
  // In hours first, as LibreOffice converts a duration (see ParseDate).
  const double value = (days * 24 + hours + minutes / 60 + seconds / 3600) / 24;
  if (!any || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<bool> ParseBoolean(std::string_view text) {
  text = TrimXmlSpace(text);
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  return std::nullopt;
}

}  // namespace zumt::spreadsheet::ods
