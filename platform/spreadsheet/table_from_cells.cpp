// TableFromCells: the area's held cells placed through an AreaFiller, its records ended at the sheet's last
// used row.
#include "platform/spreadsheet/table_from_cells.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/spreadsheet/kit/area_filler.h"

namespace zumt::spreadsheet {

namespace {

// The record texts of a table made from held cells, left pending under
// their cell's place among the sheet's held cells and copied out when a
// query asks for them: a form's thousands of check wordings are otherwise
// held twice while it is recomputed. They were counted against the table's
// limit when it was made.
class HeldTexts final : public PendingTexts {
 public:
  explicit HeldTexts(std::shared_ptr<const SheetCells> cells) : cells_(std::move(cells)) {}

  void Resolve(Cell& cell) const override {
    if (cell.type != CellType::PendingText) return;
    const Cell& held = cells_->cells[static_cast<std::size_t>(cell.number)].stored;
    cell.type = CellType::Text;
    cell.number = 0;
    cell.text = held.text;
  }

 private:
  std::shared_ptr<const SheetCells> cells_;
};

}  // namespace

std::optional<Table> TableFromCells(const NamedArea& t, std::shared_ptr<const SheetCells> held,
                                    const ReadOptions& options) {
  const SheetCells& cells = *held;
  const CellArea& a = t.area;
  if (!cells.tableLimits || a.lastRow >= kMaxRows || a.lastCol >= kMaxCols) return std::nullopt;
  AreaFiller filler(t.name, a, *cells.tableLimits, options.deferText);
  // The sheet's last used row: its last cell with a value, or a used cell
  // without one that counts for this area.
  for (auto it = cells.cells.rbegin(); it != cells.cells.rend(); ++it) {
    if (it->stored.IsNull()) continue;
    filler.Used(it->row);
    break;
  }
  for (const UsedRun& run : cells.alsoUsed)
    if (!run.besideOnly || run.lastColumn < a.firstCol || run.firstColumn > a.lastCol)
      filler.Used(run.lastRow);
  for (auto it = cells.LowerBound(a.firstRow, a.firstCol); it != cells.cells.end() && it->row <= a.lastRow;
       ++it) {
    if (it->column < a.firstCol || it->column > a.lastCol || it->stored.IsNull()) continue;
    Cell& cell = filler.At(it->row, it->column);
    if (it->stored.type == CellType::Text) {
      filler.CountText(it->stored);
      if (filler.Defers(it->row)) {
        filler.SetPending(cell, it->column, static_cast<std::uint32_t>(it - cells.cells.begin()));
        continue;
      }
    }
    cell = it->stored;
  }
  return MakeTable(t.name, filler.Finish(), options, std::make_shared<HeldTexts>(std::move(held)));
}

}  // namespace zumt::spreadsheet
