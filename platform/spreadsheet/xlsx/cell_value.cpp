// DecodeValue: numbers, dates, texts, booleans and errors of worksheet cells decoded from their XML text.
#include "platform/spreadsheet/xlsx/cell_value.h"

#include <charconv>
#include <optional>

#include "platform/spreadsheet/error_values.h"
#include "platform/text/civil_date.h"
#include "platform/text/iso_date.h"
#include "platform/text/short_decimal.h"

namespace zumt::spreadsheet::xlsx {

namespace {

bool ParseDouble(std::string_view s, double& v) {
  s = TrimXmlSpace(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (const std::optional<double> shortForm = text::ParseShortDecimal(s)) {
    v = *shortForm;
    return true;
  }
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// The error values as the legacy format codes them; "#GETTING_DATA" (a value
// still being fetched) is one only this format writes, and an error value of
// a later version reads as #N/A.
double ErrorCode(std::string_view text) {
  text = TrimXmlSpace(text);
  if (text == "#GETTING_DATA") return 0x2B;
  return ErrorValueCode(text).value_or(0x2A);
}

// A t="d" cell: an ISO 8601 date, date-time or time ("2009-03-15",
// "2009-03-15T10:30:00.5Z", "10:30:00"; ECMA-376 Part 1, 18.17.4.1) as a
// serial day number of the 1900 date system. A time alone is a fraction of
// day 0; the zone is not applied (the serial keeps the wall-clock time).
bool ParseIsoDate(std::string_view s, double& serial) {
  const std::optional<text::CalendarParts> p = text::ParseIso8601(TrimXmlSpace(s));
  if (!p) return false;
  double days = 0;
  if (p->hasDate) {
    days = static_cast<double>(text::DaysFromCivil(p->year, p->month, p->day) -
                               text::DaysFromCivil(1899, 12, 30));
    // The 1900 system counts a 29 February 1900 that never was.
    if (days < 61) days -= 1;
  }
  serial = days + (p->hour * 3600.0 + p->minute * 60.0 + p->second + p->fraction) / 86400.0;
  return true;
}

}  // namespace

void DecodeValue(CellParts& parts, const NumberFormats& formats, Cell& cell) {
  switch (parts.type) {
    case ValueType::Number: {
      double v;
      if (!ParseDouble(parts.value, v)) break;  // no cached value: an empty cell
      const std::vector<bool>& dates = *formats.dateStyles;
      const bool date = parts.style < dates.size() && dates[parts.style];
      cell.type = date ? CellType::Date : CellType::Number;
      cell.number = date && formats.date1904 ? v + 1462 : v;
      break;
    }
    case ValueType::String:
      cell.type = CellType::Text;
      cell.text = DecodeEscapes(parts.value);
      break;
    case ValueType::Inline:
      cell.type = CellType::Text;
      cell.text = parts.inlineText.Take();
      break;
    case ValueType::Boolean: {
      const std::string_view v = TrimXmlSpace(parts.value);
      cell.type = CellType::Boolean;
      cell.number = v == "1" || v == "true" ? 1 : 0;
      break;
    }
    case ValueType::Error:
      cell.type = CellType::Error;
      cell.number = ErrorCode(parts.value);
      break;
    case ValueType::Date:
      if (ParseIsoDate(parts.value, cell.number)) cell.type = CellType::Date;
      break;
    case ValueType::Shared:
      break;  // the caller looks the string up
  }
}

std::uint32_t SharedStringIndex(std::string_view value, const SharedStrings* strings,
                                const std::string& sheetName) {
  std::uint32_t index = 0;
  if (!ParseUnsigned(value, index) || !strings || index >= strings->size()) {
    throw SpreadsheetError("shared string index " + std::string(TrimXmlSpace(value)).substr(0, 20) +
                           " out of range in sheet '" + sheetName + "'");
  }
  return index;
}

}  // namespace zumt::spreadsheet::xlsx
