// Workbook: a workbook of any supported format opened for reading its defined names as tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/kit/limits.h"
#include "platform/spreadsheet/sheet_cells.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/table.h"

namespace zumt::spreadsheet {

// How a workbook is stored.
enum class WorkbookFormat {
  Biff5,          // legacy binary, BIFF5/7 in a compound file (.xls / .xlt)
  Biff8,          // legacy binary, BIFF8 in a compound file (.xls / .xlt)
  OfficeOpenXml,  // .xlsx / .xlsm / .xltx / .xltm
  OpenDocument,   // .ods / .ots
};

// A workbook opened for reading its defined names as tables. The format is
// told by the content, never by the file's name: a compound file holds a
// legacy binary workbook (or, with an EncryptionInfo stream, an Office Open
// XML package saved with a password, opened with the default password as a
// protected legacy workbook is), a zip archive an Office Open XML or
// OpenDocument one. Opening reads the workbook's globals once; a sheet's cells are read
// only when a table on that sheet is asked for, and only the cells inside
// the table's area are kept. All methods throw SpreadsheetError; so does
// every read after another program shrank the file while it was open (a
// copy written over it in place), its lost bytes not being the workbook's.
class Workbook {
 public:
  static std::unique_ptr<Workbook> Open(const std::string& path);
  static std::unique_ptr<Workbook> FromBytes(std::vector<std::uint8_t> bytes);
  virtual ~Workbook() = default;

  // Defined names that resolve to one area on one sheet, in workbook order
  // (a workbook-scope name hides a sheet-scope name of the same spelling).
  virtual std::vector<std::string> TableNames() const = 0;

  // The table behind a defined name, compared case-insensitively.
  // Throws SpreadsheetError("no table named X") when there is none.
  Table ReadTable(std::string_view name) const { return ReadTable(name, ReadOptions{}); }
  // The same, read as `options` say; a table with pending texts refers to
  // this workbook, which must outlive its use.
  virtual Table ReadTable(std::string_view name, const ReadOptions& options) const = 0;

  virtual WorkbookFormat Format() const = 0;

  // What recomputing formulas reads. A reader that does not give it keeps
  // these defaults: no sheets, so nothing is recomputed.
  // The sheets in workbook order (names as the workbook spells them).
  virtual std::vector<std::string> SheetNames() const { return {}; }
  // Every cell of one sheet (an index into SheetNames) with its formula;
  // read whole at each call, so the caller keeps what it needs. Throws
  // SpreadsheetError.
  virtual SheetCells ReadSheetCells(std::size_t sheet) const;
  // The area behind a defined name (a table's name too), compared
  // case-insensitively: a name of the sheet `fromSheet` before a name of
  // the workbook. Nothing when the name is no single area.
  virtual std::optional<NamedArea> FindArea(std::string_view name, std::size_t fromSheet) const;
  virtual CalculationState Calculation() const { return {}; }
  // The caller's word that it will not call ReadSheetCells (it does not
  // recompute formulas): a reader may free what it keeps only for that.
  // A later ReadSheetCells still reads the sheet whole, at more cost.
  virtual void ForgoSheetCells() {}
};

}  // namespace zumt::spreadsheet
