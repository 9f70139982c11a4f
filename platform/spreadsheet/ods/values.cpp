// OpenDocument cell values: the XML Schema lexical forms that office:value,
// office:date-value, office:time-value and office:boolean-value use.
#include "platform/spreadsheet/ods/values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/spreadsheet/xml/xml_stream.h"
#include "platform/text/civil_date.h"
#include "platform/text/iso_date.h"
#include "platform/text/short_decimal.h"

namespace zumt::spreadsheet::ods {

std::optional<double> ParseNumber(std::string_view text) {
  text = TrimXmlSpace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  if (const std::optional<double> v = text::ParseShortDecimal(text)) return v;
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
