// Feeds arbitrary bytes to the OpenDocument reader as the content.xml of a
// spreadsheet package (built around them in memory, so that the fuzzer works
// on the XML rather than on the zip's checksums; the same bytes stand for
// its settings.xml): every table it finds is read, and read again with
// deferred texts, which must agree, and none finds the XML at fault once
// opening found it sound. Every sheet's cells are read as recomputing reads
// them: in order, each formula parsed, and a table's cells the same as the
// sheet's inside its area, and the table made from them the same table.
// A second opening reads the tables first, from the cells its opening pass
// kept of their sheets: the same tables, or the same failures, as the first
// opening's reads, which parse the sheets' XML again.
// Anything but a SpreadsheetError escaping, a crash, a hang or a runaway
// allocation is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/table_from_cells.h"
#include "platform/spreadsheet/workbook.h"
#include "tests/fuzz/read_tables.h"
#include "tests/spreadsheet/zip_builder.h"

namespace {

using zumt::spreadsheet::Cell;
using zumt::spreadsheet::SheetCells;
using zumt::spreadsheet::Workbook;

using zumt::fuzz::SameCell;

// The sheet's cells in order, one per place, each formula parsed.
void CheckSheet(const SheetCells& s) {
  for (std::size_t i = 0; i < s.cells.size(); ++i) {
    const auto& c = s.cells[i];
    if (i > 0) {
      const auto& p = s.cells[i - 1];
      if (p.row > c.row || (p.row == c.row && p.column >= c.column)) __builtin_trap();
    }
    if (c.formula >= static_cast<std::int32_t>(s.formulas.size())) __builtin_trap();
    if (!c.hasStored && c.formula < 0) __builtin_trap();
  }
  std::vector<bool> parsed(s.formulas.size());
  for (const auto& c : s.cells) {
    if (c.formula < 0 || parsed[static_cast<std::size_t>(c.formula)]) continue;
    parsed[static_cast<std::size_t>(c.formula)] = true;
    (void)s.parse(static_cast<std::size_t>(c.formula), c.row, c.column);
  }
}

// A table's records are the sheet's cells inside its area (a formula cell
// without a stored result holds what a table shows for it).
void CheckTableInSheet(const Workbook& wb, const zumt::spreadsheet::Table& table, const std::vector<SheetCells>& sheets,
                       const std::vector<bool>& read) {
  const auto area = wb.FindArea(table.name, wb.SheetNames().size());
  if (!area || area->sheet >= sheets.size()) __builtin_trap();
  if (!read[area->sheet]) return;
  const SheetCells& s = sheets[area->sheet];
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const auto* held = s.Find(area->area.firstRow + 1 + static_cast<std::uint32_t>(r),
                                area->area.firstCol + static_cast<std::uint32_t>(c));
      if (!SameCell(table.rows[r][c], held ? held->stored : Cell{})) __builtin_trap();
    }
  }
  // The table that recomputing makes from the sheet's cells is this table,
  // its records ended at the same row.
  try {
    const auto made = zumt::spreadsheet::TableFromCells(*area, {std::shared_ptr<void>(), &s}, {});
    if (!made) return;
    if (made->columns != table.columns || made->rows.size() != table.rows.size()) __builtin_trap();
    for (std::size_t r = 0; r < table.rows.size(); ++r)
      for (std::size_t c = 0; c < table.columns.size(); ++c)
        if (!SameCell(made->rows[r][c], table.rows[r][c])) __builtin_trap();
  } catch (const zumt::spreadsheet::SpreadsheetError&) {
    __builtin_trap();
  }
}

// A table read, or the failure's message.
struct Outcome {
  zumt::spreadsheet::Table table;
  std::string error;
};

Outcome Read(const Workbook& wb, const std::string& name) {
  Outcome o;
  try {
    o.table = wb.ReadTable(name);
  } catch (const zumt::spreadsheet::SpreadsheetError& e) {
    o.error = e.what();
    if (o.error.empty()) o.error = "?";
  }
  return o;
}

bool Same(const Outcome& a, const Outcome& b) {
  if (a.error != b.error) return false;
  if (!a.error.empty()) return true;
  if (a.table.columns != b.table.columns || a.table.rows.size() != b.table.rows.size()) return false;
  for (std::size_t r = 0; r < a.table.rows.size(); ++r)
    for (std::size_t c = 0; c < a.table.columns.size(); ++c)
      if (!SameCell(a.table.rows[r][c], b.table.rows[r][c])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zumt::spreadsheet::testutil::ZipEntry;
  const std::string content(reinterpret_cast<const char*>(data), size);
  const auto package = [&content] {
    return zumt::spreadsheet::testutil::MakeZip(
        {ZipEntry("mimetype", "application/vnd.oasis.opendocument.spreadsheet", false),
         ZipEntry("content.xml", content, false), ZipEntry("settings.xml", content, false)});
  };
  std::unique_ptr<Workbook> tablesFirst;
  std::vector<std::pair<std::string, Outcome>> firstReads;
  try {
    tablesFirst = Workbook::FromBytes(package());
    for (const std::string& name : tablesFirst->TableNames()) firstReads.emplace_back(name, Read(*tablesFirst, name));
  } catch (const zumt::spreadsheet::SpreadsheetError&) {
  }
  try {
    auto workbook = zumt::spreadsheet::Workbook::FromBytes(package());
    if (!tablesFirst) __builtin_trap();  // the same bytes opened once
    (void)workbook->Calculation();
    const std::vector<std::string> sheetNames = workbook->SheetNames();
    std::vector<SheetCells> sheets(sheetNames.size());
    std::vector<bool> read(sheetNames.size());
    for (std::size_t i = 0; i < sheetNames.size(); ++i) {
      try {
        sheets[i] = workbook->ReadSheetCells(i);
        read[i] = true;
        CheckSheet(sheets[i]);
      } catch (const zumt::spreadsheet::SpreadsheetError& e) {
        if (std::string_view(e.what()).starts_with("XML part ")) __builtin_trap();
      }
    }
    // The sheets were all read above: these reads parse them again.
    for (const auto& [name, first] : firstReads) {
      if (!Same(first, Read(*workbook, name))) __builtin_trap();
    }
    zumt::spreadsheet::ReadOptions deferred;
    deferred.deferText = true;
    for (const std::string& name : workbook->TableNames()) {
      try {
        const zumt::spreadsheet::Table table = workbook->ReadTable(name);
        for (const auto& row : table.rows) {
          if (row.size() != table.columns.size()) __builtin_trap();
        }
        CheckTableInSheet(*workbook, table, sheets, read);
        zumt::spreadsheet::Table lazy = workbook->ReadTable(name, deferred);
        if (lazy.rows.size() != table.rows.size()) __builtin_trap();
        for (std::size_t r = 0; r < lazy.rows.size(); ++r) {
          for (std::size_t c = 0; c < lazy.rows[r].size(); ++c) {
            lazy.Resolve(lazy.rows[r][c]);
            if (!SameCell(lazy.rows[r][c], table.rows[r][c])) __builtin_trap();
          }
        }
      } catch (const zumt::spreadsheet::SpreadsheetError& e) {
        // Opening parsed content.xml through to its last sheet: a table read
        // (which passes over the sheets before its own unparsed) may meet
        // limits, but never XML that opening found sound.
        if (std::string_view(e.what()).starts_with("XML part ")) __builtin_trap();
      }
    }
  } catch (const zumt::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
