// AreaReader: the cells of one table's area from the walk of its sheet.
//
// Repeats are only counted, never expanded, except where a repeated row or
// cell overlaps the area.
#include "platform/spreadsheet/ods/area_reader.h"

#include <algorithm>

#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet::ods {

AreaReader::AreaReader(const CellArea& area, std::string table, const TableLimits& limits)
    : owner_("table " + table), limits_(limits), filler_(table, area, limits, false), area_(filler_.Area()) {
  rowCells_.resize(std::size_t{area.lastCol} - area.firstCol + 1);
}

bool AreaReader::StartRow(std::uint64_t first, std::uint64_t repeat) {
  // Rows above the area: their cells matter neither as values nor as the
  // sheet's last used row, which only counts below the area's first row.
  if (first + repeat - 1 < area_.firstRow) return false;
  row_ = first;
  rowRepeat_ = repeat;
  rowUsed_ = false;
  if (rowHasCells_) {
    for (Cell& c : rowCells_) c = Cell{};
  }
  rowHasCells_ = false;
  rowText_ = 0;
  return true;
}

TableWalk::Read AreaReader::StartCell(std::uint64_t column, std::uint64_t repeat,
                                      const TableWalk::CellStart& start) {
  col_ = column;
  cellRepeat_ = repeat;
  cellInArea_ = row_ <= area_.lastRow && column <= area_.lastCol && column + repeat - 1 >= area_.firstCol;
  // A covered cell (hidden under a merged one) is empty, whatever it holds.
  if (start.covered || (!cellInArea_ && (rowUsed_ || start.valueType || start.formula))) {
    // Nothing more to learn from this cell: beside the area it only says
    // whether the row is used, and a value type or a formula says so.
    if (!start.covered) rowUsed_ = true;
    return TableWalk::Read::Skip;
  }
  return cellInArea_ ? TableWalk::Read::Content : TableWalk::Read::Presence;
}

std::size_t AreaReader::TextRoom() const {
  // The texts of the row's cells so far count as if the row had ended.
  const std::size_t used = filler_.TextBytes() + rowText_;
  return used < limits_.maxTextBytes ? limits_.maxTextBytes - used : 0;
}

void AreaReader::EndCell(TableWalk::CellEnd& end) {
  Cell cell = std::move(end.value);
  if (cell.type == CellType::Empty) return;
  rowUsed_ = true;
  if (!cellInArea_) return;
  const std::uint64_t from = std::max<std::uint64_t>(col_, area_.firstCol);
  const std::uint64_t to = std::min<std::uint64_t>(col_ + cellRepeat_ - 1, area_.lastCol);
  if (!cell.text.empty()) {
    // Each copy of a repeated cell holds the text: counted before copying.
    const std::size_t room = TextRoom();
    if (to - from + 1 > room / cell.text.size()) {
      throw SpreadsheetError(ErrorKind::TooLarge, owner_ + " holds too much text for the size of the workbook");
    }
    rowText_ += static_cast<std::size_t>(to - from + 1) * cell.text.size();
  }
  for (std::uint64_t c = from; c < to; ++c) rowCells_[c - area_.firstCol] = cell;
  rowCells_[to - area_.firstCol] = std::move(cell);
  rowHasCells_ = true;
}

void AreaReader::EndRow() {
  const std::uint64_t first = row_;
  const std::uint64_t end = row_ + rowRepeat_;
  // Only the rows up to the area's last count as the sheet's last used row.
  if (rowUsed_) filler_.Used(static_cast<std::uint32_t>(std::min<std::uint64_t>(end - 1, area_.lastRow)));
  if (rowHasCells_) {
    // A repeated row stands for as many rows, each with the row's cells.
    const std::uint64_t to = std::min<std::uint64_t>(end - 1, area_.lastRow);
    // The last copy takes the row's cells (StartRow clears them after).
    for (std::uint64_t r = std::max<std::uint64_t>(first, area_.firstRow); r <= to; ++r) {
      for (std::size_t i = 0; i < rowCells_.size(); ++i) {
        if (rowCells_[i].type == CellType::Empty) continue;
        Cell& cell =
            filler_.At(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(area_.firstCol + i));
        if (r == to) {
          cell = std::move(rowCells_[i]);
        } else {
          cell = rowCells_[i];
        }
        filler_.CountText(cell);
      }
    }
  }
  // Below the area only the first used row counts (the area's empty last
  // rows are records when the sheet goes on below them); after it, nothing.
  if (end > area_.lastRow && rowUsed_) done_ = true;
}

}  // namespace zumt::spreadsheet::ods
