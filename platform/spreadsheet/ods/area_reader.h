// AreaReader: one table's cells taken from the walk of its sheet in content.xml.
// Format: OpenDocument 1.2 Part 1, 9.1.2 table:table, 9.1.3 table:table-row, 9.1.4 table:table-cell.
#pragma once

// Only the rows of the sheet that the area spans are looked at, repeated
// rows and cells are expanded only where they overlap the area (and then
// over the area's own rows and columns at most), and the walk stops after
// the area's last row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spreadsheet/kit/area_filler.h"
#include "platform/spreadsheet/ods/table_walk.h"
#include "platform/spreadsheet/table.h"

namespace zumt::spreadsheet::ods {

class AreaReader final : public TableWalk::Visitor {
 public:
  // `table` names the table in messages. Throws SpreadsheetError for an
  // area wider than the limits.
  AreaReader(const CellArea& area, std::string table, const TableLimits& limits);

  bool StartRow(std::uint64_t first, std::uint64_t repeat) override;
  TableWalk::Read StartCell(std::uint64_t column, std::uint64_t repeat, const TableWalk::CellStart& start) override;
  void EndCell(TableWalk::CellEnd& end) override;
  void EndRow() override;
  std::size_t TextRoom() const override;
  bool Done() const override { return done_; }

  // "table X", for messages.
  const std::string& Owner() const { return owner_; }

  // The cells, once the walk has ended: the area's first row, and the
  // further rows up to the sheet's last used row (a row with a cell that
  // holds a value or a text, inside the area or beside it).
  AreaCells Finish() { return filler_.Finish(); }

 private:
  const std::string owner_;
  const TableLimits limits_;
  AreaFiller filler_;
  const CellArea& area_;
  bool done_ = false;

  // The current row: its first index and how often it repeats; its cells
  // inside the area and the bytes of their texts, each copy counted.
  std::uint64_t row_ = 0;
  std::uint64_t rowRepeat_ = 1;
  bool rowUsed_ = false;
  bool rowHasCells_ = false;
  std::size_t rowText_ = 0;
  std::vector<Cell> rowCells_;

  // The current cell: its first column, how often it repeats, whether it
  // overlaps the area.
  std::uint64_t col_ = 0;
  std::uint64_t cellRepeat_ = 1;
  bool cellInArea_ = false;
};

}  // namespace zumt::spreadsheet::ods
