// ReadWorksheetCells: the sheet streamed whole by SheetWalk, each used cell decoded and kept with its formula.
#include "platform/spreadsheet/xlsx/worksheet_cells.h"

#include <algorithm>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xlsx/cell_value.h"
#include "platform/spreadsheet/xlsx/formula_cells.h"
#include "platform/spreadsheet/xlsx/sheet_walk.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::xlsx {

namespace {

class HeldCellsSink {
 public:
  static constexpr bool kFormulas = true;

  HeldCellsSink(const SheetSource& sheet, const TableLimits& limits)
      : sheet_(sheet), formats_{sheet.dateStyles, sheet.date1904}, limits_(limits) {}

  bool Wants(std::uint32_t, std::uint32_t) const { return true; }

  void Cell(CellParts& c) {
    if (!c.used) return;  // a cell only formatted
    HeldCell held;
    held.row = c.row;
    held.column = c.col;
    if (c.type == ValueType::Shared) {
      if (c.hasValue || !c.formula.present) {
        const std::uint32_t index = SharedStringIndex(c.value, sheet_.sharedStrings, sheet_.sheetName);
        held.stored = spreadsheet::Cell::MakeText(std::string(sheet_.sharedStrings->At(index)));
      }
    } else {
      DecodeValue(c, formats_, held.stored);
    }
    // A cell that holds a value, cached or not, is used: one that shows
    // nothing still extends a table's records.
    if (held.stored.type == CellType::Empty) out_.AddUsed({c.row, c.row, c.col, c.col, false});
    if (c.formula.present) {
      // No <v>, or one that gives nothing: the file keeps no result (an
      // empty text result is one); the cell keeps what a table shows.
      const bool text = c.type == ValueType::String || c.type == ValueType::Inline;
      held.hasStored = c.hasValue && (held.stored.type != CellType::Empty || text);
      held.formula = formulas_.Add(c.formula, c.row, c.col);
    } else if (held.stored.type == CellType::Empty) {
      // A value that reads as none: a blank. It is kept only where it may
      // stand for an earlier record of its place (a table shows the last
      // one), and dropped once the places are sorted out.
      const bool after = !out_.cells.empty() && Before(out_.cells.back(), held);
      if (out_.cells.empty() || (ordered_ && after)) return;
    }
    Keep(std::move(held));
  }

  SheetCells Finish() {
    if (!ordered_) {
      // Cells out of order: sorted, the last record of a place kept.
      std::stable_sort(out_.cells.begin(), out_.cells.end(), Before);
      auto last = out_.cells.begin();
      for (auto it = out_.cells.begin(); it != out_.cells.end(); ++it) {
        if (it + 1 != out_.cells.end() && !Before(*it, *(it + 1))) continue;
        if (last != it) *last = std::move(*it);
        ++last;
      }
      out_.cells.erase(last, out_.cells.end());
      std::erase_if(out_.cells, [](const HeldCell& c) { return c.formula < 0 && c.stored.IsNull(); });
    }
    formulas_.MoveTo(out_);
    out_.tableLimits = limits_;
    return std::move(out_);
  }

 private:
  static bool Before(const HeldCell& a, const HeldCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  }

  void Keep(HeldCell held) {
    textBytes_ += held.stored.text.size();
    if (out_.cells.size() >= limits_.maxCells) {
      throw SpreadsheetError(ErrorKind::TooLarge, "sheet '" + sheet_.sheetName +
                                                      "' holds too many cells for the size of the workbook");
    }
    if (textBytes_ + formulas_.TextBytes() > limits_.maxTextBytes) {
      throw SpreadsheetError(ErrorKind::TooLarge, "sheet '" + sheet_.sheetName +
                                                      "' holds too much text for the size of the workbook");
    }
    if (ordered_ && !out_.cells.empty() && !Before(out_.cells.back(), held)) ordered_ = false;
    out_.cells.push_back(std::move(held));
  }

  const SheetSource& sheet_;
  const NumberFormats formats_;
  const TableLimits limits_;
  SheetCells out_;
  FormulaCells formulas_;
  std::size_t textBytes_ = 0;
  bool ordered_ = true;
};

}  // namespace

SheetCells ReadWorksheetCells(const SheetSource& sheet, const TableLimits& limits) {
  HeldCellsSink sink(sheet, limits);
  SheetWalk<HeldCellsSink> walk(sink, sheet.sheetName);
  XmlStream::ParseEntry(*sheet.zip, sheet.part, sheet.partLimit, walk);
  return sink.Finish();
}

}  // namespace zumt::spreadsheet::xlsx
