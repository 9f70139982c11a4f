// ods_cell_address: OpenDocument cell range addresses as named ranges and named expressions write them.
#pragma once

// OpenDocument cell range addresses, as named ranges and named expressions
// write them: "$Data_Adr.$A$1:.$C$6", "$'O''Brien'.A1:'O''Brien'.C6".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zumt::spreadsheet::ods {

// Rows and columns are 0-based and inclusive; `sheet` is the sheet's name as
// the address spells it (quotes removed), empty when the address names none.
struct CellRange {
  std::string sheet;
  std::uint32_t firstRow = 0, lastRow = 0;
  std::uint32_t firstCol = 0, lastCol = 0;
};

// The largest sheet an OpenDocument spreadsheet program writes.
constexpr std::uint32_t kMaxRows = 1u << 20;
constexpr std::uint32_t kMaxCols = 1u << 14;

// One cell or one rectangle on one sheet (table:cell-range-address,
// table:base-cell-address). Nothing for a list of ranges, a range over
// several sheets, whole rows or columns, or anything malformed. A range whose
// corners are given in either order is normalised.
std::optional<CellRange> ParseCellRange(std::string_view text);

// The range behind a table:named-expression when the expression is nothing
// but one such range ("[$Sheet.$A$1:.$C$6]", optionally "of:" and "="
// before it); nothing for a constant, a formula, a union.
std::optional<CellRange> ParseRangeExpression(std::string_view expression);

}  // namespace zumt::spreadsheet::ods
