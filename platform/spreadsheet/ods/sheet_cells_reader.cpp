// SheetCellsReader: a sheet's cells expanded over their repeats under the table limits, formula texts copied once per written cell.
#include "platform/spreadsheet/ods/sheet_cells_reader.h"

#include <algorithm>
#include <memory>

#include "platform/spreadsheet/ods/openformula.h"
#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet::ods {

bool SheetCellsReader::StartRow(std::uint64_t first, std::uint64_t repeat) {
  if (first >= kMaxRows) return false;
  row_ = static_cast<std::uint32_t>(first);
  rows_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(repeat, kMaxRows - first));
  runs_.clear();
  return true;
}

TableWalk::Read SheetCellsReader::StartCell(std::uint64_t column, std::uint64_t repeat,
                                            const TableWalk::CellStart& start) {
  // A covered cell is empty, as every table shows it.
  if (start.covered) return TableWalk::Read::Skip;
  typed_ = start.valueType != nullptr;
  beyond_ = column >= kMaxCols;
  if (beyond_) {
    // No formula reaches it, but beside a table it may be used: with a
    // value type or a formula it is, else if its value reads as one.
    if (!typed_ && !start.formula) return TableWalk::Read::Presence;
    AddUsedRun(kMaxCols, kMaxCols);
    return TableWalk::Read::Skip;
  }
  column_ = static_cast<std::uint32_t>(column);
  width_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(repeat, kMaxCols - column));
  formula_ = -1;
  if (start.formula) {
    const std::string_view text(start.formula);
    if (text.size() > TextRoom()) TooMuchText();
    textBytes_ += text.size();
    formula_ = static_cast<std::int32_t>(out_.formulas.size());
    out_.formulas.emplace_back(text);
  }
  return TableWalk::Read::Content;
}

void SheetCellsReader::EndCell(TableWalk::CellEnd& end) {
  Cell value = std::move(end.value);
  if (beyond_) {
    if (value.type != CellType::Empty) AddUsedRun(kMaxCols, kMaxCols);
    return;
  }
  // A formula without a result keeps what a table shows for it.
  const bool stored = formula_ < 0 || end.hasResult;
  if (value.type == CellType::Empty) {
    // A table's walk takes a cell beside its area with a value type or a
    // formula as used without reading its value; inside the area such a
    // cell is empty.
    if (typed_ || formula_ >= 0) AddUsedRun(column_, column_ + width_ - 1);
    if (formula_ < 0) return;
  }
  Count(std::uint64_t{width_} * rows_, value.text.size());
  runs_.push_back({column_, width_, std::move(value), stored, formula_});
}

void SheetCellsReader::EndRow() {
  // The last copy of each run takes its value (StartRow clears the runs).
  for (std::uint32_t r = row_; r - row_ < rows_; ++r) {
    const bool lastRow = r - row_ == rows_ - 1;
    for (Run& run : runs_) {
      for (std::uint32_t c = run.column; c - run.column < run.width; ++c) {
        if (lastRow && c - run.column == run.width - 1) {
          out_.cells.push_back({r, c, std::move(run.value), run.hasStored, run.formula});
        } else {
          out_.cells.push_back({r, c, run.value, run.hasStored, run.formula});
        }
      }
    }
  }
}

void SheetCellsReader::AddUsedRun(std::uint32_t firstColumn, std::uint32_t lastColumn) {
  out_.AddUsed({row_, row_ + rows_ - 1, firstColumn, lastColumn, true});
}

void SheetCellsReader::Count(std::uint64_t cells, std::size_t text) {
  if (cells > limits_.maxCells - std::min<std::uint64_t>(cells_, limits_.maxCells)) {
    throw SpreadsheetError(ErrorKind::TooLarge, owner_ + " is too large: more than " +
                                                    std::to_string(limits_.maxCells) + " cells");
  }
  cells_ += cells;
  if (text != 0 && cells > TextRoom() / text) TooMuchText();
  textBytes_ += static_cast<std::size_t>(cells) * text;
}

void SheetCellsReader::TooMuchText() const {
  throw SpreadsheetError(ErrorKind::TooLarge, owner_ + " holds too much text for the size of the workbook");
}

SheetCells SheetCellsReader::Finish() {
  // The parser gets its own copy of the texts: SheetCells may be moved or
  // copied, and its callback must not point into it.
  auto texts = std::make_shared<const std::vector<std::string>>(out_.formulas);
  out_.tableLimits = limits_;  // a table's walk reads the same cells under them
  out_.parse = [texts](std::size_t index, std::uint32_t, std::uint32_t) {
    if (index >= texts->size()) return formula::Expression::Uncomputable("no formula number " + std::to_string(index));
    return ParseFormula((*texts)[index]);
  };
  return std::move(out_);
}

}  // namespace zumt::spreadsheet::ods
