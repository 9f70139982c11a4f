// Table: a named range read as records, what every workbook reader hands to the query engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/rows.h"

namespace zumt::spreadsheet {

// Decodes the pending texts of one table; it refers to the workbook, which
// must outlive every call.
class PendingTexts {
 public:
  virtual ~PendingTexts() = default;
  // Turns a PendingText cell into a Text cell (other cells stay as they are).
  // Throws SpreadsheetError when the table's texts grow beyond their limit.
  virtual void Resolve(Cell& cell) const = 0;
};

// A named range read as a table: the first row of the area gives the column
// names, every further row (up to the sheet's last used row) is a record.
struct Table {
  std::string name;                  // the defined name as the workbook spells it
  std::vector<std::string> columns;  // UTF-8; an empty header cell becomes "F<n>" (1-based)
  Rows rows;                         // each of columns.size() cells
  std::shared_ptr<const PendingTexts> pending = nullptr;  // set when cells may be PendingText

  void Resolve(Cell& cell) const {
    if (cell.type == CellType::PendingText && pending) pending->Resolve(cell);
  }
};

// How a table is read. Decoding the texts of a large table costs more than
// the rest of reading it; a query that only prints a few of its records
// leaves the texts of the columns it does not test to be decoded on output.
struct ReadOptions {
  bool deferText = false;
  // Columns whose texts are decoded at once even when deferText is set
  // (names compared case-insensitively): those a query tests or sorts by.
  std::vector<std::string> decodeNow;
};

}  // namespace zumt::spreadsheet
