// Feeds the Office Open XML reader packages whose parts the fuzzer writes directly: deflated data and
// CRC-32 would let few mutations of a real .xlsx reach the XML, so the input lists the parts as text and
// the target stores them in a sound zip. Input: parts separated by NUL bytes, each "name\ncontent"
// (tests/fuzz/ooxml_seeds.py turns .xlsx files into such inputs). An input that starts like a zip is
// read as it is, to fuzz the container too. Besides the tables, every sheet is read whole for recomputation:
// its cells must come sorted and unique, each formula must parse (at its own cell) into a well-formed tree,
// the table made from a sheet's cells must be the table the reader gives, and the tables' formula cells
// are recomputed under a small bound on the cells visited.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/formula/text_parser.h"
#include "platform/spreadsheet/recomputation.h"
#include "platform/spreadsheet/zip/zip_archive.h"
#include "tests/fuzz/read_tables.h"
#include "tests/spreadsheet/zip_builder.h"

namespace {

using zumt::formula::Expression;
using zumt::formula::Node;
using zumt::formula::NodeKind;

bool OnSheet(std::int32_t row, std::int32_t column) {
  return row >= 0 && row < zumt::formula::kSheetRows && column >= 0 && column < zumt::formula::kSheetColumns;
}

// A tree whose operands come before the nodes that use them, with its
// references (moved ones too) on the sheet; or one Uncomputable node.
void CheckTree(const Expression& e) {
  if (e.nodes.empty() || e.root >= e.nodes.size()) __builtin_trap();
  if (e.Root().kind == NodeKind::Uncomputable) {
    if (e.nodes.size() != 1) __builtin_trap();
    return;
  }
  for (std::size_t i = 0; i < e.nodes.size(); ++i) {
    const Node& n = e.nodes[i];
    if (n.firstOperand + static_cast<std::size_t>(n.operandCount) > e.operandList.size()) __builtin_trap();
    for (std::uint32_t k = 0; k < n.operandCount; ++k) {
      if (e.operandList[n.firstOperand + k] >= i) __builtin_trap();
    }
    if (n.kind == NodeKind::Cell && !OnSheet(n.cell.row, n.cell.column)) __builtin_trap();
    if (n.kind == NodeKind::Area && (!OnSheet(n.area.firstRow, n.area.firstColumn) ||
                                     !OnSheet(n.area.lastRow, n.area.lastColumn) ||
                                     n.area.firstRow > n.area.lastRow || n.area.firstColumn > n.area.lastColumn)) {
      __builtin_trap();
    }
  }
}

void ReadEverySheet(const zumt::spreadsheet::Workbook& workbook) {
  using namespace zumt::spreadsheet;
  const std::vector<std::string> sheets = workbook.SheetNames();
  std::vector<std::optional<SheetCells>> read(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    try {
      const SheetCells& s = read[i].emplace(workbook.ReadSheetCells(i));
      for (std::size_t k = 0; k < s.cells.size(); ++k) {
        const HeldCell& c = s.cells[k];
        if (k > 0 && (s.cells[k - 1].row > c.row || (s.cells[k - 1].row == c.row && s.cells[k - 1].column >= c.column)))
          __builtin_trap();
        if (c.stored.type == CellType::PendingText || (!c.hasStored && c.formula < 0)) __builtin_trap();
        if (c.formula < 0) continue;
        if (static_cast<std::size_t>(c.formula) >= s.formulas.size() || !s.parse) __builtin_trap();
        CheckTree(s.parse(static_cast<std::size_t>(c.formula), c.row, c.column));
      }
    } catch (const SpreadsheetError&) {
      read[i].reset();
    }
  }
  workbook.Calculation();
  Recomputation recomputation(workbook, zumt::evaluator::Limits{20'000});
  for (const std::string& name : workbook.TableNames()) {
    for (std::size_t from = 0; from <= sheets.size(); ++from) workbook.FindArea(name, from);
    try {
      Table table = workbook.ReadTable(name);
      const auto area = workbook.FindArea(name, sheets.size());
      if (area && area->sheet < read.size() && read[area->sheet]) zumt::fuzz::SameAsMadeFromCells(workbook, table, *read[area->sheet]);
      for (const RecomputedCell& r : recomputation.Apply(table)) {
        if (r.record >= table.rows.size() || r.column >= table.columns.size()) __builtin_trap();
      }
    } catch (const SpreadsheetError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  if (zumt::spreadsheet::ZipArchive::LooksLikeZip({data, size})) {
    bytes.assign(data, data + size);
  } else {
    std::vector<zumt::spreadsheet::testutil::ZipEntry> parts;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
      const std::size_t end = input.find('\0');
      std::string_view part = input.substr(0, end);
      input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
      const std::size_t newline = part.find('\n');
      if (newline == std::string_view::npos) continue;
      parts.emplace_back(std::string(part.substr(0, newline)), std::string(part.substr(newline + 1)), false);
    }
    bytes = zumt::spreadsheet::testutil::MakeZip(parts);
  }
  try {
    auto workbook = zumt::spreadsheet::Workbook::FromBytes(std::move(bytes));
    zumt::fuzz::ReadEveryTable(*workbook);
    ReadEverySheet(*workbook);
  } catch (const zumt::spreadsheet::SpreadsheetError&) {
  }
  return 0;
}
