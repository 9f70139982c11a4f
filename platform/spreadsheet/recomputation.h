// Recomputation: the formulas of a document's tables recomputed over its sheets, each sheet read once, kept while the document is open.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/evaluator/evaluator.h"
#include "platform/spreadsheet/cell.h"
#include "platform/spreadsheet/table.h"
#include "platform/spreadsheet/workbook.h"

namespace zumt::spreadsheet {

// What became of one formula cell of a table.
struct RecomputedCell {
  std::size_t record = 0;  // index into the table's rows
  std::size_t column = 0;  // index into the table's columns
  Cell stored;             // what the file stored (Empty when it keeps nothing)
  bool hasStored = true;
  bool computed = true;    // false: the formula could not be computed, the cell keeps `stored`
  std::string reason;      // why not, in English
  bool differs = false;    // computed, and the file's value was missing or another
};

// Recomputes the formula cells of tables of one open workbook. A formula's
// references are read on demand from whichever sheet holds them (each
// sheet read once, when first reached); each formula cell is evaluated once
// for all the tables of the document. A workbook whose reader gives no
// sheets recomputes nothing.
class Recomputation {
 public:
  // `workbook` must outlive the recomputation.
  explicit Recomputation(const Workbook& workbook, evaluator::Limits limits = {});
  ~Recomputation();
  Recomputation(const Recomputation&) = delete;
  Recomputation& operator=(const Recomputation&) = delete;

  // The table behind `name`, as the workbook's ReadTable reads it, made
  // from the cells of its sheet that the recomputation reads anyway (so
  // that Apply reads nothing more); with options.deferText its records'
  // texts are left pending, as the workbook's ReadTable leaves them. A name
  // that is no area of a sheet, or cells that the reader does not give for
  // its tables, leave the reading to the workbook. Throws what the workbook's
  // ReadTable throws, or when the table's sheet cannot be read whole, the
  // reader's SpreadsheetError as Apply does.
  Table ReadTable(std::string_view name, const ReadOptions& options);

  // Replaces each formula cell of `table` (read from the area behind its
  // name) with its recomputed value; an uncomputable one keeps its stored
  // value. Returns every formula cell's outcome, in record order, then
  // column order. Pending texts of the table are decoded where a formula
  // cell's stored value is compared. Throws the reader's SpreadsheetError
  // when the table's own sheet cannot be read whole.
  std::vector<RecomputedCell> Apply(Table& table);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The two values are the same result: the same kind and, for numbers,
// equal to within the last few units of their magnitude (a result that a
// program rounds near zero differently is not stale); a truth value and the
// number 0 or 1 count as the same.
bool SameResult(const Cell& stored, const Cell& recomputed);

}  // namespace zumt::spreadsheet
