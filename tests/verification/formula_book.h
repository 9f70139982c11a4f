// FormulaBook: an in-memory workbook whose cells may hold formulas (trees built here), read through the
// workbook data source as a form.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/workbook.h"
#include "platform/text/case_fold.h"
#include "verification/verification_core.h"
#include "verification/workbook_data_source.h"

namespace zumt::fake {

using spreadsheet::Cell;
using spreadsheet::CellType;

// Formulas of the tests, as the parsers would give them.
namespace formulas {

inline formula::Expression Literal(formula::Node n) {
  formula::Expression e;
  e.root = e.Add(std::move(n));
  return e;
}
// =<number>, ="<text>", =TRUE(), =FALSE()
inline formula::Expression Number(double v) {
  formula::Node n;
  n.kind = formula::NodeKind::Number;
  n.number = v;
  return Literal(n);
}
inline formula::Expression Text(std::string s) {
  formula::Node n;
  n.kind = formula::NodeKind::Text;
  n.text = std::move(s);
  return Literal(n);
}
inline formula::Expression Boolean(bool b) {
  formula::Node n;
  n.kind = formula::NodeKind::Boolean;
  n.number = b ? 1 : 0;
  return Literal(n);
}
// =<a> / <b>
inline formula::Expression Divide(double a, double b) {
  formula::Expression e;
  formula::Node x, y, op;
  x.kind = y.kind = formula::NodeKind::Number;
  x.number = a;
  y.number = b;
  op.kind = formula::NodeKind::Binary;
  op.op = formula::Operator::Divide;
  const auto ix = e.Add(x), iy = e.Add(y);
  e.root = e.AddWithOperands(op, {ix, iy});
  return e;
}
// =<sheet>!<cell> (0-based row and column; "" is the formula's own sheet)
inline formula::Expression Reference(std::string sheet, int row, int column) {
  formula::Node n;
  n.kind = formula::NodeKind::Cell;
  n.cell = {std::move(sheet), row, column};
  return Literal(n);
}
// =NAME() of a function the evaluator does not know
inline formula::Expression Call(std::string name) {
  formula::Expression e;
  formula::Node n;
  n.kind = formula::NodeKind::Call;
  n.text = std::move(name);
  e.root = e.AddWithOperands(n, {});
  return e;
}
// What a parser gives for a formula the model cannot hold.
inline formula::Expression Uncomputable(std::string why) { return formula::Expression::Uncomputable(why); }

}  // namespace formulas

// One cell of a FormulaBook: a value, or a formula with the result the file
// stores for it (none when hasStored is false).
struct BookCell {
  std::uint32_t row = 0, column = 0;
  Cell stored;
  bool hasStored = true;
  std::optional<formula::Expression> formula;
};

struct BookSheet {
  std::string name;
  std::vector<BookCell> cells;
  bool damaged = false;  // reading its cells fails
};

// A workbook of sheets of such cells, with its tables as defined names.
// Tables read as the readers read them: the stored values, the first row of
// the area naming the columns.
class FormulaBook final : public spreadsheet::Workbook {
 public:
  std::vector<BookSheet> sheets;
  std::vector<spreadsheet::NamedArea> names;
  spreadsheet::CalculationState calculation;
  bool givesSheets = true;  // false: a reader that keeps no formulas

  std::vector<std::string> TableNames() const override {
    std::vector<std::string> out;
    for (const auto& n : names) out.push_back(n.name);
    return out;
  }
  using Workbook::ReadTable;
  spreadsheet::Table ReadTable(std::string_view name, const spreadsheet::ReadOptions&) const override {
    const std::optional<spreadsheet::NamedArea> area = Area(name);
    if (!area)
      throw spreadsheet::SpreadsheetError(spreadsheet::ErrorKind::TableMissing,
                                          "no table named " + std::string(name));
    const spreadsheet::CellArea& a = area->area;
    const BookSheet& sheet = sheets[area->sheet];
    spreadsheet::Table t;
    t.name = area->name;
    for (std::uint32_t c = a.firstCol; c <= a.lastCol; ++c) {
      const BookCell* h = At(sheet, a.firstRow, c);
      t.columns.push_back(h ? h->stored.text : "F" + std::to_string(c - a.firstCol + 1));
    }
    t.rows = spreadsheet::Rows(t.columns.size());
    for (std::uint32_t r = a.firstRow + 1; r <= a.lastRow; ++r) {
      const std::span<Cell> row = t.rows.Add();
      for (std::uint32_t c = a.firstCol; c <= a.lastCol; ++c)
        if (const BookCell* h = At(sheet, r, c)) row[c - a.firstCol] = h->stored;
    }
    return t;
  }
  spreadsheet::WorkbookFormat Format() const override { return spreadsheet::WorkbookFormat::OfficeOpenXml; }

  std::vector<std::string> SheetNames() const override {
    std::vector<std::string> out;
    if (givesSheets)
      for (const auto& s : sheets) out.push_back(s.name);
    return out;
  }
  spreadsheet::SheetCells ReadSheetCells(std::size_t index) const override {
    const BookSheet& sheet = sheets.at(index);
    if (sheet.damaged) throw spreadsheet::SpreadsheetError("record cut short at offset 0x1F4");
    spreadsheet::SheetCells out;
    auto trees = std::make_shared<std::vector<formula::Expression>>();
    std::vector<BookCell> cells = sheet.cells;
    std::sort(cells.begin(), cells.end(), [](const BookCell& x, const BookCell& y) {
      return std::pair{x.row, x.column} < std::pair{y.row, y.column};
    });
    for (const BookCell& c : cells) {
      spreadsheet::HeldCell held{c.row, c.column, c.hasStored ? c.stored : Cell{}, c.hasStored, -1};
      if (c.formula) {
        held.formula = static_cast<std::int32_t>(out.formulas.size());
        out.formulas.push_back("formula " + std::to_string(out.formulas.size()));
        trees->push_back(*c.formula);
      }
      out.cells.push_back(std::move(held));
    }
    out.parse = [trees](std::size_t i, std::uint32_t, std::uint32_t) { return (*trees)[i]; };
    return out;
  }
  std::optional<spreadsheet::NamedArea> FindArea(std::string_view name, std::size_t) const override {
    return givesSheets ? Area(name) : std::nullopt;
  }
  spreadsheet::CalculationState Calculation() const override { return calculation; }

 private:
  std::optional<spreadsheet::NamedArea> Area(std::string_view name) const {
    for (const auto& n : names)
      if (text::EqualsNoCase(n.name, name)) return n;
    return std::nullopt;
  }
  static const BookCell* At(const BookSheet& sheet, std::uint32_t row, std::uint32_t column) {
    for (const BookCell& c : sheet.cells)
      if (c.row == row && c.column == column) return &c;
    return nullptr;
  }
};

// The outcome of one check of a form: a value, or a formula with the
// result stored for it.
struct Outcome {
  Cell stored;
  bool hasStored = true;
  std::optional<formula::Expression> formula;
};

inline Outcome Value(Cell c) { return {std::move(c), true, std::nullopt}; }
inline Outcome Formula(formula::Expression f, Cell stored) { return {std::move(stored), true, std::move(f)}; }
inline Outcome FormulaWithoutResult(formula::Expression f) { return {Cell{}, false, std::move(f)}; }

inline Cell Bool(bool b) { return {CellType::Boolean, b ? 1.0 : 0.0, {}}; }
inline Cell Error(formula::ErrorValue e) {
  return {CellType::Error, static_cast<double>(static_cast<int>(e)), {}};
}
inline Cell Num(double v) { return Cell::MakeNumber(v); }
inline Cell Str(std::string s) { return Cell::MakeText(std::move(s)); }

// One check of a form: its rule number (the third key), wording and outcome.
struct Check {
  int rule;
  std::string name;
  Outcome result;
};

// A form as the workbook data source reads it: sheet "Форма" holds Data_Adr
// (A1:C4: P_OKUD with `code`, P_FormName "Отчёт за " & `year`, P_Name
// "Организация: " & "ООО «Ромашка»") and T_Check (A10:F..., keys 1, 1,
// rule, 1); sheet "Данные" holds figures (A1 = 5, A2 = 0), sheet "Битый"
// cannot be read.
inline FormulaBook Form(const std::vector<Check>& checks, Outcome code = Value(Str("0606024")),
                        Outcome year = Value(Str("2009 год"))) {
  FormulaBook book;
  BookSheet form{"Форма", {}, false};
  const auto put = [&form](std::uint32_t r, std::uint32_t c, Outcome o) {
    form.cells.push_back({r, c, std::move(o.stored), o.hasStored, std::move(o.formula)});
  };
  const char* header[] = {"ID_Element", "Name", "Val"};
  for (std::uint32_t c = 0; c < 3; ++c) put(0, c, Value(Str(header[c])));
  put(1, 0, Value(Str("P_OKUD")));
  put(1, 1, Value(Str("Код формы: ")));
  put(1, 2, std::move(code));
  put(2, 0, Value(Str("P_FormName")));
  put(2, 1, Value(Str("Отчёт за ")));
  put(2, 2, std::move(year));
  put(3, 0, Value(Str("P_Name")));
  put(3, 1, Value(Str("Организация: ")));
  put(3, 2, Value(Str("ООО «Ромашка»")));
  const char* checkHeader[] = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"};
  for (std::uint32_t c = 0; c < 6; ++c) put(9, c, Value(Str(checkHeader[c])));
  std::uint32_t r = 10;
  for (const Check& check : checks) {
    put(r, 0, Value(Num(1)));
    put(r, 1, Value(Num(1)));
    put(r, 2, Value(Num(check.rule)));
    put(r, 3, Value(Num(1)));
    put(r, 4, Value(Str(check.name)));
    put(r, 5, check.result);
    ++r;
  }
  book.sheets.push_back(std::move(form));
  book.sheets.push_back({"Данные", {{0, 0, Num(5), true, {}}, {1, 0, Num(0), true, {}}}, false});
  book.sheets.push_back({"Битый", {}, true});
  book.names.push_back({"Data_Adr", 0, {0, 3, 0, 2}});
  book.names.push_back({"T_Check", 0, {9, 9 + static_cast<std::uint32_t>(checks.size()), 0, 5}});
  return book;
}

// Books by file name (what follows the last "/" of the path), opened as copies.
using Books = std::map<std::string, FormulaBook>;

inline WorkbookOpener OpenerOf(const Books& books) {
  return [&books](const std::string& path) -> std::unique_ptr<spreadsheet::Workbook> {
    const auto it = books.find(path.substr(path.find_last_of("/\\") + 1));
    if (it == books.end()) throw spreadsheet::SpreadsheetError(spreadsheet::ErrorKind::Missing, "no file");
    return std::make_unique<FormulaBook>(it->second);
  };
}

// A core whose connection opens the books through the workbook data source.
inline std::unique_ptr<VerificationCore> CoreOver(const Books& books, const std::string& report,
                                                  Outcomes outcomes = Outcomes::Recomputed,
                                                  const EditionProfile& edition = EditionA()) {
  auto connection =
      std::make_unique<WorkbookConnection>(std::string(edition.DataSourceName), outcomes, OpenerOf(books));
  auto query = std::make_unique<WorkbookQuery>(*connection);
  return std::make_unique<VerificationCore>(edition, std::move(connection), std::move(query), report);
}

}  // namespace zumt::fake
