// Cell: one value of a workbook as every reader hands it to the query engine.
#pragma once

#include <cstdint>
#include <string>

namespace zumt::spreadsheet {

enum class CellType : std::uint8_t { Empty, Number, Text, Boolean, Error, Date, PendingText };

// One cell as the workbook stores it (a formula cell carries its cached result).
//  Number, Date: `number` is the value; a Date is a serial day number in the
//                1900 date system (workbooks in the 1904 system are shifted
//                by 1462 days on reading).
//  Boolean:      `number` is 0 or 1.
//  Error:        `number` is the BIFF error code (0x07 #DIV/0!, 0x2A #N/A ...).
//  Text:         `text` is UTF-8.
//  PendingText:  a text not decoded yet (`number` is its index in the
//                workbook's shared strings); only a table read with
//                ReadOptions::deferText holds such cells, and its Resolve
//                turns them into Text.
struct Cell {
  CellType type = CellType::Empty;
  double number = 0.0;
  std::string text;

  static Cell MakeNumber(double v) { return {CellType::Number, v, {}}; }
  static Cell MakeText(std::string s) { return {CellType::Text, 0.0, std::move(s)}; }
  bool IsNull() const { return type == CellType::Empty; }
};

}  // namespace zumt::spreadsheet
