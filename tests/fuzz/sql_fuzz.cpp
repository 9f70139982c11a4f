// Feeds arbitrary text to the query engine and the record filter over a small
// table. Only SqlError (or the source's SpreadsheetError) may come out. Each
// query runs twice, over the table read whole and over the table read with
// the texts the query does not test left pending: the results must agree,
// and none may hold a pending cell. Which columns the deferring source
// decodes at once is decided with the C library's own lower-casing, not with
// the engine's fold, so that a name the engine matches but a reader would not
// shows up as a difference.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datasource/sql_engine.h"
#include "platform/spreadsheet/spreadsheet_error.h"

namespace {

using zumt::spreadsheet::Cell;
using zumt::spreadsheet::CellType;

zumt::spreadsheet::Table WholeTable() {
  zumt::spreadsheet::Table t;
  t.name = "T_Check";
  t.columns = {"ID_Form", "ID_Section", "Name", "Result", "Val", "Ār", "Ґрупа"};
  t.rows = {
      {Cell::MakeNumber(2),
       Cell::MakeText("a"),
       Cell::MakeText("Проверка"),
       Cell::MakeNumber(1),
       {},
       Cell::MakeText("y"),
       Cell::MakeText("Ёж")},
      {Cell::MakeNumber(10),
       {},
       Cell::MakeText(""),
       Cell{CellType::Error, 7, {}},
       Cell::MakeText("0606024"),
       Cell::MakeText("x"),
       {}},
      {Cell::MakeText("x"),
       Cell{CellType::Boolean, 1, {}},
       {},
       Cell{CellType::Date, 39877.5, {}},
       Cell::MakeNumber(-1e300),
       {},
       Cell::MakeText("ёж")},
      {Cell::MakeText("B"), Cell::MakeText("b"), Cell::MakeText("проверка"), Cell::MakeNumber(1),
       Cell::MakeText("a"), Cell::MakeText("y"), Cell::MakeNumber(3)},
  };
  return t;
}

class Texts : public zumt::spreadsheet::PendingTexts {
 public:
  explicit Texts(std::vector<std::string> texts) : texts_(std::move(texts)) {}
  void Resolve(Cell& cell) const override {
    if (cell.type != CellType::PendingText) return;
    cell = Cell::MakeText(texts_.at(static_cast<std::size_t>(cell.number)));
  }

 private:
  std::vector<std::string> texts_;
};

// Two names equal but for case, by the C library's towlower in a UTF-8
// locale; a byte sequence that is not UTF-8 must match byte for byte.
bool SameNameByLibc(std::string_view a, std::string_view b) {
  static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  auto lower = [](std::string_view s, std::wstring& out) {
    std::mbstate_t state{};
    const locale_t old = uselocale(utf8);
    bool ok = true;
    while (!s.empty()) {
      wchar_t w = 0;
      const std::size_t n = std::mbrtowc(&w, s.data(), s.size(), &state);
      if (n == 0 || n > s.size()) {
        ok = false;
        break;
      }
      out.push_back(static_cast<wchar_t>(towlower_l(static_cast<wint_t>(w), utf8)));
      s.remove_prefix(n);
    }
    uselocale(old);
    return ok;
  };
  std::wstring la, lb;
  if (!lower(a, la) || !lower(b, lb)) return a == b;
  return la == lb;
}

class FixedSource : public zumt::datasource::TableSource {
 public:
  zumt::spreadsheet::Table ReadTable(std::string_view name) const override {
    if (name.size() != 7 && name.size() != 8) throw zumt::spreadsheet::SpreadsheetError("no table named x");
    return WholeTable();
  }
};

// Reads the same table as a workbook does when asked to defer its texts.
class DeferringSource : public FixedSource {
 public:
  zumt::spreadsheet::Table ReadTableFor(std::string_view name,
                                        const zumt::spreadsheet::ReadOptions& options) const override {
    zumt::spreadsheet::Table t = ReadTable(name);
    if (!options.deferText) return t;
    std::vector<std::string> texts;
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      bool now = false;
      for (const std::string& n : options.decodeNow) now = now || SameNameByLibc(n, t.columns[c]);
      if (now) continue;
      for (std::span<Cell> row : t.rows) {
        if (row[c].type != CellType::Text) continue;
        texts.push_back(row[c].text);
        row[c] = Cell{CellType::PendingText, static_cast<double>(texts.size() - 1), {}};
      }
    }
    t.pending = std::make_shared<Texts>(std::move(texts));
    return t;
  }
};

std::string Dump(const zumt::datasource::ResultSet& r) {
  std::string out;
  for (const auto& c : r.columns) out += c + "\t";
  for (const auto& row : r.rows) {
    if (row.size() != r.columns.size()) __builtin_trap();
    out += "\n";
    for (const Cell& cell : row) {
      if (cell.type == CellType::PendingText) __builtin_trap();
      out += std::to_string(static_cast<int>(cell.type)) + ":" + zumt::datasource::CellToText(cell) + "\t";
    }
  }
  return out;
}

// The result as text, or the error's message.
std::string Run(std::string_view text, const zumt::datasource::TableSource& source) {
  try {
    return Dump(zumt::datasource::Execute(text, source));
  } catch (const zumt::datasource::SqlError& e) {
    return std::string("SqlError: ") + e.what();
  } catch (const zumt::spreadsheet::SpreadsheetError& e) {
    return std::string("SpreadsheetError: ") + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const FixedSource whole;
  static const DeferringSource deferring;
  if (Run(text, whole) != Run(text, deferring)) __builtin_trap();
  try {
    const auto filter = zumt::datasource::RowFilter::Parse(text, {"ID_Element", "CaptionInForm"});
    const Cell record[] = {Cell::MakeText("P_Name"), Cell::MakeNumber(3)};
    (void)filter.Matches(record);
  } catch (const zumt::datasource::SqlError&) {
  }
  return 0;
}
