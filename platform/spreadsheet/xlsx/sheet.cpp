// ReadSheetArea: the sheet's cells streamed by SheetWalk; the values inside the area decoded by their type.
#include "platform/spreadsheet/xlsx/sheet.h"

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xlsx/cell_value.h"
#include "platform/spreadsheet/xlsx/sheet_walk.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::xlsx {

namespace {

// Fills one table's area. The walk reads the whole of <sheetData>: rows and
// cells carry their own references, and a sheet may write a cell of a later
// row before the area's own (E7 inside row 3), so the first used cell below
// the area does not mean the area is complete. Stopping there read such a
// sheet's table short of cells that recomputing, which reads every cell,
// saw. On the forms the walk past the area costs nothing measurable: their
// areas reach the sheets' ends.
class AreaSink {
 public:
  static constexpr bool kFormulas = false;

  AreaSink(const SheetSource& sheet, std::string_view table, const CellArea& area, const TableLimits& limits,
           bool deferText)
      : sheet_(sheet), formats_{sheet.dateStyles, sheet.date1904}, area_(table, area, limits, deferText) {}

  bool Wants(std::uint32_t row, std::uint32_t col) const { return area_.InArea(row, col); }

  void Cell(CellParts& c) {
    if (!c.used) return;  // a cell only formatted
    area_.Used(c.row);
    if (!c.wanted) return;
    spreadsheet::Cell& cell = area_.At(c.row, c.col);
    if (c.type == ValueType::Shared) {
      // A formula that keeps no result has no string to look up: empty.
      if (c.hasValue) SetShared(c, cell);
      return;
    }
    DecodeValue(c, formats_, cell);
    if (cell.type == CellType::Text) area_.CountText(cell);
  }

  AreaCells Finish() { return area_.Finish(); }

 private:
  void SetShared(const CellParts& c, spreadsheet::Cell& cell) {
    const std::uint32_t index = SharedStringIndex(c.value, sheet_.sharedStrings, sheet_.sheetName);
    if (area_.Defers(c.row)) {
      area_.SetPending(cell, c.col, index);
      return;
    }
    cell.type = CellType::Text;
    cell.text = sheet_.sharedStrings->At(index);
    area_.CountText(cell);
  }

  const SheetSource& sheet_;
  const NumberFormats formats_;
  AreaFiller area_;
};

}  // namespace

AreaCells ReadSheetArea(const SheetSource& sheet, std::string_view table, const CellArea& area,
                        const TableLimits& limits, bool deferText) {
  AreaSink sink(sheet, table, area, limits, deferText);
  SheetWalk<AreaSink> walk(sink, sheet.sheetName);
  XmlStream::ParseEntry(*sheet.zip, sheet.part, sheet.partLimit, walk);
  return sink.Finish();
}

void SharedStringTexts::Resolve(Cell& cell) const {
  if (cell.type != CellType::PendingText) return;
  cell.type = CellType::Text;
  cell.text = strings_->At(static_cast<std::size_t>(cell.number));
  cell.number = 0;
  used_ += cell.text.size();
  if (used_ > limit_)
    throw SpreadsheetError(ErrorKind::TooLarge, "table " + table_ + " holds too much text for the size of the workbook");
}

}  // namespace zumt::spreadsheet::xlsx
