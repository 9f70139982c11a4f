// TableFromCells: a table made from its sheet's held cells as the reader's own table walk makes it.
#pragma once

#include <memory>
#include <optional>

#include "platform/spreadsheet/kit/limits.h"
#include "platform/spreadsheet/sheet_cells.h"
#include "platform/spreadsheet/table.h"

namespace zumt::spreadsheet {

// The table `t` from the cells of its sheet: the same columns, records and
// values as the reader's ReadTable gives (through the same AreaFiller under
// the same limits). With options.deferText the records' texts are left
// pending as the readers leave them, and copied from the held cells (which
// the table keeps) when resolved.
// Nothing when the cells cannot stand for the reader's walk: the reader gave
// no table limits with them, or the area reaches past the largest sheet.
// Throws SpreadsheetError (TooLarge) for a table past its limits, as the
// reader's table read does (whose message may name another row: it meets
// the cells in the file's order, empty ones too).
std::optional<Table> TableFromCells(const NamedArea& t, std::shared_ptr<const SheetCells> cells,
                                    const ReadOptions& options);

}  // namespace zumt::spreadsheet
