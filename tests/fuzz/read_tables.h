// ReadEveryTable: what each workbook fuzz target does with a workbook it could open.
#pragma once

#include <string>

#include "platform/spreadsheet/table_from_cells.h"
#include "platform/spreadsheet/workbook.h"

namespace zumt::fuzz {

inline bool SameCell(const spreadsheet::Cell& a, const spreadsheet::Cell& b) {
  return a.type == b.type && a.text == b.text &&
         (a.number == b.number || (a.number != a.number && b.number != b.number));
}

// Every table is read whole, and read again with its texts deferred and
// then resolved cell by cell; the two must agree, and every row must have
// a cell per column. A SpreadsheetError is a fine answer to a broken table;
// anything else (a crash, a trap, another exception) is a fault.
inline void ReadEveryTable(const spreadsheet::Workbook& workbook) {
  spreadsheet::ReadOptions deferred;
  deferred.deferText = true;
  for (const std::string& name : workbook.TableNames()) {
    try {
      const spreadsheet::Table table = workbook.ReadTable(name);
      for (const spreadsheet::Row& row : table.rows) {
        if (row.size() != table.columns.size()) __builtin_trap();
      }
      spreadsheet::Table lazy = workbook.ReadTable(name, deferred);
      if (lazy.rows.size() != table.rows.size() || lazy.columns != table.columns) __builtin_trap();
      for (std::size_t r = 0; r < lazy.rows.size(); ++r) {
        for (std::size_t c = 0; c < lazy.rows[r].size(); ++c) {
          lazy.Resolve(lazy.rows[r][c]);
          if (!SameCell(lazy.rows[r][c], table.rows[r][c])) __builtin_trap();
        }
      }
    } catch (const spreadsheet::SpreadsheetError&) {
    }
  }
}

// The table that recomputing makes from the cells of the table's sheet is
// the table the reader gave: the same columns, its records ended at the same
// row, cell for cell. `sheet` holds the cells of the sheet the table's name
// points to.
inline void SameAsMadeFromCells(const spreadsheet::Workbook& workbook, const spreadsheet::Table& table,
                                const spreadsheet::SheetCells& sheet) {
  const auto area = workbook.FindArea(table.name, workbook.SheetNames().size());
  if (!area) __builtin_trap();
  try {
    const auto made = spreadsheet::TableFromCells(*area, {std::shared_ptr<void>(), &sheet}, {});
    if (!made) return;
    if (made->columns != table.columns || made->rows.size() != table.rows.size()) __builtin_trap();
    for (std::size_t r = 0; r < table.rows.size(); ++r)
      for (std::size_t c = 0; c < table.columns.size(); ++c)
        if (!SameCell(made->rows[r][c], table.rows[r][c])) __builtin_trap();
  } catch (const spreadsheet::SpreadsheetError&) {
    __builtin_trap();
  }
}

}  // namespace zumt::fuzz
