// Recomputation: a CellSource over the workbook's sheets (read when first reached, formulas parsed when first reached) and the tables' formula cells evaluated through it.
#include "platform/spreadsheet/recomputation.h"

#include <cmath>
#include <memory>
#include <optional>

#include "platform/spreadsheet/table_from_cells.h"
#include "platform/text/case_fold.h"

namespace zumt::spreadsheet {
namespace {

formula::Value ToValue(const Cell& c) {
  switch (c.type) {
    case CellType::Number:
    case CellType::Date:
      return formula::Value::Num(c.number);
    case CellType::Text:
      return formula::Value::Str(c.text);
    case CellType::Boolean:
      return formula::Value::Bool(c.number != 0);
    case CellType::Error:
      return formula::Value::Err(static_cast<formula::ErrorValue>(static_cast<int>(c.number)));
    case CellType::Empty:
    case CellType::PendingText:
      break;
  }
  return formula::Value::Blank();
}

// The recomputed value as a cell; a number keeps the date type of the
// stored value (its format shows it as a date), and a formula that gives
// a blank shows 0.
Cell ToCell(const formula::Value& v, const Cell& stored) {
  switch (v.kind) {
    case formula::Value::Kind::Number:
      return {stored.type == CellType::Date ? CellType::Date : CellType::Number, v.number, {}};
    case formula::Value::Kind::Text:
      return Cell::MakeText(v.text);
    case formula::Value::Kind::Boolean:
      return {CellType::Boolean, v.number != 0 ? 1.0 : 0.0, {}};
    case formula::Value::Kind::Error:
      return {CellType::Error, static_cast<double>(static_cast<int>(v.error)), {}};
    case formula::Value::Kind::Blank:
      break;
  }
  return Cell::MakeNumber(0);
}

// One sheet as the evaluator sees it: the reader's cells, their values, and
// each formula parsed when first asked for.
struct LoadedSheet {
  SheetCells cells;
  std::vector<formula::SourceCell> source;  // parallel to cells.cells
  std::vector<std::unique_ptr<formula::Expression>> parsed;  // per cell: a formula index may serve several
  std::string error;  // the reader's message when the sheet could not be read
};

// The workbook seen by the evaluator.
class WorkbookCells final : public formula::CellSource {
 public:
  explicit WorkbookCells(const Workbook& workbook)
      : workbook_(workbook), names_(workbook.SheetNames()), sheets_(names_.size()) {}

  bool Empty() const { return names_.empty(); }
  std::size_t SheetCount() const { return names_.size(); }

  std::optional<int> SheetIndex(std::string_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (text::EqualsNoCase(names_[i], name)) return static_cast<int>(i);
    return std::nullopt;
  }

  std::string SheetName(int sheet) const override {
    return sheet >= 0 && static_cast<std::size_t>(sheet) < names_.size() ? names_[sheet] : std::string();
  }

  const formula::SourceCell* Find(int sheet, std::int32_t row, std::int32_t column) override {
    if (row < 0 || column < 0) return nullptr;
    LoadedSheet& s = Load(sheet);
    const auto it = s.cells.LowerBound(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
    if (it == s.cells.cells.end() || it->row != static_cast<std::uint32_t>(row) ||
        it->column != static_cast<std::uint32_t>(column))
      return nullptr;
    return Source(s, static_cast<std::size_t>(it - s.cells.cells.begin()));
  }

  void ForEachHeld(int sheet, const formula::AreaRef& area, const Visitor& visit) override {
    if (area.lastRow < 0 || area.lastColumn < 0) return;
    LoadedSheet& s = Load(sheet);
    const auto firstRow = static_cast<std::uint32_t>(std::max(area.firstRow, 0));
    const auto firstCol = static_cast<std::uint32_t>(std::max(area.firstColumn, 0));
    const auto lastRow = static_cast<std::uint32_t>(area.lastRow);
    const auto lastCol = static_cast<std::uint32_t>(area.lastColumn);
    for (auto it = s.cells.LowerBound(firstRow, firstCol); it != s.cells.cells.end() && it->row <= lastRow;
         ++it) {
      if (it->column < firstCol || it->column > lastCol) continue;
      const auto index = static_cast<std::size_t>(it - s.cells.cells.begin());
      if (!visit(static_cast<std::int32_t>(it->row), static_cast<std::int32_t>(it->column), *Source(s, index)))
        return;
    }
  }

  std::optional<formula::AreaRef> ResolveName(std::string_view name, int sheet) const override {
    const std::optional<NamedArea> a = workbook_.FindArea(name, static_cast<std::size_t>(std::max(sheet, 0)));
    if (!a || a->sheet >= names_.size()) return std::nullopt;
    formula::AreaRef r;
    r.sheet = names_[a->sheet];
    r.firstRow = static_cast<std::int32_t>(a->area.firstRow);
    r.lastRow = static_cast<std::int32_t>(a->area.lastRow);
    r.firstColumn = static_cast<std::int32_t>(a->area.firstCol);
    r.lastColumn = static_cast<std::int32_t>(a->area.lastCol);
    return r;
  }

  // The sheet's cells, read on first use; a sheet the reader fails on
  // throws its error again at each use (the evaluator makes the cell
  // uncomputable with it).
  LoadedSheet& Load(int sheet) {
    if (sheet < 0 || static_cast<std::size_t>(sheet) >= names_.size())
      throw SpreadsheetError("no sheet number " + std::to_string(sheet));
    std::shared_ptr<LoadedSheet>& slot = sheets_[static_cast<std::size_t>(sheet)];
    const bool added = !slot;
    if (added) slot = std::make_shared<LoadedSheet>();
    LoadedSheet& s = *slot;
    if (added) {
      try {
        s.cells = workbook_.ReadSheetCells(static_cast<std::size_t>(sheet));
      } catch (const SpreadsheetError& e) {
        s.error = e.what();
      }
      s.source.reserve(s.cells.cells.size());
      for (const HeldCell& c : s.cells.cells) s.source.push_back({ToValue(c.stored), c.hasStored, nullptr});
      s.parsed.resize(s.cells.cells.size());
    }
    if (!s.error.empty()) throw SpreadsheetError(s.error);
    return s;
  }

  // The cells of a sheet Load has read, shared with a table made of them.
  std::shared_ptr<const SheetCells> HeldCells(int sheet) const {
    const std::shared_ptr<LoadedSheet>& s = sheets_.at(static_cast<std::size_t>(sheet));
    return {s, &s->cells};
  }

  // The evaluator's view of cell `index`, its formula parsed on first use.
  const formula::SourceCell* Source(LoadedSheet& s, std::size_t index) {
    formula::SourceCell& out = s.source[index];
    const HeldCell& c = s.cells.cells[index];
    if (c.formula >= 0 && !out.formula) {
      auto& parsed = s.parsed[index];
      if (!parsed) {
        parsed = std::make_unique<formula::Expression>(
            s.cells.parse ? s.cells.parse(static_cast<std::size_t>(c.formula), c.row, c.column)
                          : formula::Expression::Uncomputable("the reader gives no formula parser"));
      }
      out.formula = parsed.get();
    }
    return &out;
  }

 private:
  const Workbook& workbook_;
  std::vector<std::string> names_;
  std::vector<std::shared_ptr<LoadedSheet>> sheets_;  // by sheet number, each read on first use
};

}  // namespace

struct Recomputation::State {
  State(const Workbook& wb, evaluator::Limits limits) : workbook(wb), cells(wb), evaluator(cells, limits) {}
  const Workbook& workbook;
  WorkbookCells cells;
  evaluator::Evaluator evaluator;
};

Recomputation::Recomputation(const Workbook& workbook, evaluator::Limits limits)
    : state_(std::make_unique<State>(workbook, limits)) {}

Recomputation::~Recomputation() = default;

bool SameResult(const Cell& stored, const Cell& recomputed) {
  const auto numeric = [](CellType t) { return t == CellType::Number || t == CellType::Date; };
  if (numeric(stored.type) && numeric(recomputed.type)) {
    const double a = stored.number, b = recomputed.number;
    return a == b || std::fabs(a - b) <= 1e-13 * std::max({std::fabs(a), std::fabs(b), 1.0});
  }
  // A truth value stored as the number 0 or 1 is the same result: a
  // program without a boolean type (LibreOffice) saves TRUE as 1.
  const auto truth = [&](const Cell& b, const Cell& n) {
    return b.type == CellType::Boolean && numeric(n.type) && (n.number == 0 || n.number == 1) &&
           (b.number != 0) == (n.number != 0);
  };
  if (truth(stored, recomputed) || truth(recomputed, stored)) return true;
  if (stored.type != recomputed.type) return false;
  if (stored.type == CellType::Text) return stored.text == recomputed.text;
  return stored.number == recomputed.number;
}

Table Recomputation::ReadTable(std::string_view name, const ReadOptions& options) {
  State& st = *state_;
  if (st.cells.Empty()) return st.workbook.ReadTable(name, options);
  const std::optional<NamedArea> area = st.workbook.FindArea(name, st.cells.SheetCount());
  if (!area || area->sheet >= st.cells.SheetCount()) return st.workbook.ReadTable(name, options);
  const auto sheet = static_cast<int>(area->sheet);
  try {
    st.cells.Load(sheet);
  } catch (const SpreadsheetError&) {
    // The table's own failure comes first, as when the table is read
    // before its sheet; a table read that succeeds ends in the sheet's.
    (void)st.workbook.ReadTable(name, options);
    throw;
  }
  try {
    if (std::optional<Table> table = TableFromCells(*area, st.cells.HeldCells(sheet), options))
      return std::move(*table);
  } catch (const SpreadsheetError&) {
    // A table past its limits: the reader's walk says where it found so,
    // in the file's order of cells, which the held cells no longer keep.
  }
  return st.workbook.ReadTable(name, options);
}

std::vector<RecomputedCell> Recomputation::Apply(Table& table) {
  std::vector<RecomputedCell> out;
  State& st = *state_;
  if (st.cells.Empty()) return out;
  const std::optional<NamedArea> area = st.workbook.FindArea(table.name, st.workbook.SheetNames().size());
  if (!area) return out;
  const auto sheet = static_cast<int>(area->sheet);
  // A table whose sheet cannot be read whole cannot be recomputed: its
  // stored results are not known to be current, so the reader's error
  // ends the table's reading rather than letting them stand unmarked.
  LoadedSheet* loaded = &st.cells.Load(sheet);
  const std::uint32_t firstRecordRow = area->area.firstRow + 1;
  const std::uint32_t lastRow = firstRecordRow + static_cast<std::uint32_t>(table.rows.size());
  for (auto it = loaded->cells.LowerBound(firstRecordRow, area->area.firstCol);
       it != loaded->cells.cells.end() && it->row < lastRow; ++it) {
    if (it->formula < 0 || it->column < area->area.firstCol || it->column > area->area.lastCol) continue;
    RecomputedCell r;
    r.record = it->row - firstRecordRow;
    r.column = it->column - area->area.firstCol;
    Cell& cell = table.rows[r.record][r.column];
    table.Resolve(cell);
    r.stored = cell;
    r.hasStored = it->hasStored;
    const evaluator::Outcome o =
        st.evaluator.Evaluate(sheet, static_cast<std::int32_t>(it->row), static_cast<std::int32_t>(it->column));
    r.computed = o.computed;
    r.reason = o.reason;
    if (o.computed) {
      const Cell value = ToCell(o.value, cell);
      r.differs = !r.hasStored || !SameResult(cell, value);
      cell = value;
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace zumt::spreadsheet
