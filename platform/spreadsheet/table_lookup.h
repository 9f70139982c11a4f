// NamesOf and FindTable: the table list and the name lookup that every workbook reader shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/text/case_fold.h"

namespace zumt::spreadsheet {

// The names of `tables` (each with a `name`), in their order.
template <class T>
std::vector<std::string> NamesOf(const std::vector<T>& tables) {
  std::vector<std::string> names;
  names.reserve(tables.size());
  for (const T& t : tables) names.push_back(t.name);
  return names;
}

// The table that `name` names, compared case-insensitively; SpreadsheetError
// "no table named X" when there is none.
template <class T>
const T& FindTable(const std::vector<T>& tables, std::string_view name) {
  for (const T& t : tables)
    if (text::EqualsNoCase(t.name, name)) return t;
  throw SpreadsheetError("no table named " + std::string(name));
}

}  // namespace zumt::spreadsheet
