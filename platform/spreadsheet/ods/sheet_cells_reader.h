// SheetCellsReader: every cell of one sheet with its formula's text, taken from the walk of the sheet in content.xml, for recomputing formulas.
// Format: OpenDocument 1.2 Part 1, 9.1.4 table:table-cell (table:formula), 19.615 and 19.617 repeats.
#pragma once

// Repeated rows and cells are expanded, a repeated formula cell into as many
// formula cells sharing one formula text (OpenFormula references name the
// cells they reach, not offsets, so every copy reaches the same ones); a
// repeat of empty cells costs nothing. Cells beyond the largest sheet
// (kMaxRows x kMaxCols) are left out: no formula can reach them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spreadsheet/kit/limits.h"
#include "platform/spreadsheet/ods/table_walk.h"
#include "platform/spreadsheet/sheet_cells.h"

namespace zumt::spreadsheet::ods {

class SheetCellsReader final : public TableWalk::Visitor {
 public:
  // `sheet` names the sheet in messages; `limits` bound the whole sheet as
  // they bound a table (cells kept and bytes of text, formulas included).
  SheetCellsReader(const std::string& sheet, const TableLimits& limits)
      : owner_("sheet " + sheet), limits_(limits) {}

  bool StartRow(std::uint64_t first, std::uint64_t repeat) override;
  TableWalk::Read StartCell(std::uint64_t column, std::uint64_t repeat, const TableWalk::CellStart& start) override;
  void EndCell(TableWalk::CellEnd& end) override;
  void EndRow() override;
  std::size_t TextRoom() const override {
    return textBytes_ < limits_.maxTextBytes ? limits_.maxTextBytes - textBytes_ : 0;
  }
  bool Done() const override { return false; }

  // "sheet X", for messages.
  const std::string& Owner() const { return owner_; }

  // The cells once the walk has ended, their formulas parsed as OpenFormula
  // when first asked for.
  SheetCells Finish();

 private:
  // A cell of the current row and the columns it stands for.
  struct Run {
    std::uint32_t column;
    std::uint32_t width;
    Cell value;
    bool hasStored;
    std::int32_t formula;
  };
  // Notes the current cell's rows over these columns as used beside a table.
  void AddUsedRun(std::uint32_t firstColumn, std::uint32_t lastColumn);
  // Counts `cells` more cells holding `text` bytes each against the limits.
  void Count(std::uint64_t cells, std::size_t text);
  [[noreturn]] void TooMuchText() const;

  const std::string owner_;
  const TableLimits limits_;
  SheetCells out_;
  std::uint64_t cells_ = 0;
  std::size_t textBytes_ = 0;

  std::uint32_t row_ = 0;
  std::uint32_t rows_ = 0;  // rows the current row stands for, within the sheet
  std::vector<Run> runs_;
  std::uint32_t column_ = 0;
  std::uint32_t width_ = 0;  // columns the current cell stands for, within the sheet
  std::int32_t formula_ = -1;
  bool typed_ = false;   // the current cell has a value type
  bool beyond_ = false;  // it lies past the largest sheet's last column
};

}  // namespace zumt::spreadsheet::ods
