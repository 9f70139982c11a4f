// The Office Open XML dialect of the formula text grammar: unbracketed A1 references with "Sheet!" and "," between arguments.
#include "platform/spreadsheet/xlsx/formula_text.h"

#include <string>

#include "platform/formula/text_parser.h"

namespace zumt::spreadsheet::xlsx {
namespace {

using formula::Node;
using formula::NodeKind;
using formula::OperandText;

using formula::IsDigit;
using formula::IsNameChar;
using formula::IsNameStart;
bool NameCharAt(std::string_view s, std::size_t i) { return i < s.size() && IsNameChar(s[i]); }

std::size_t NameEnd(std::string_view s, std::size_t i) {
  while (NameCharAt(s, i)) ++i;
  return i;
}

OperandText Uncomputable(std::string why) {
  OperandText out;
  out.uncomputable = std::move(why);
  return out;
}

// "R1C1", "RC[-1]", "R[2]C3": a reference in the other notation.
bool IsR1C1(std::string_view s) {
  std::size_t i = 0;
  auto part = [&](char letter) {
    if (i >= s.size() || (s[i] | 0x20) != letter) return false;
    ++i;
    if (i < s.size() && s[i] == '[') {
      ++i;
      if (i < s.size() && s[i] == '-') ++i;
      const std::size_t digits = i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i == digits || i >= s.size() || s[i] != ']') return false;
      ++i;
    } else {
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
    return true;
  };
  return part('r') && part('c') && !NameCharAt(s, i) && (i >= s.size() || s[i] != '[');
}

// The sheet prefix ("Sheet2!", "'My sheet'!") read into `name`, its length
// in `taken` (0: none, `name` left empty). Sets `out.uncomputable` for
// prefixes naming several sheets or another workbook.
void ReadSheet(std::string_view s, std::size_t& taken, std::string& name, OperandText& out) {
  taken = 0;
  if (s[0] == '\'') {
    // The name runs to the first quote that is not doubled ('' is a quote
    // of the name), taken a run between quotes at a time.
    std::size_t i = 1;
    for (;;) {
      const std::size_t quote = s.find('\'', i);
      if (quote == std::string_view::npos) {
        out.uncomputable = "sheet name without its closing quote";
        name.clear();
        return;
      }
      name.append(s.substr(i, quote - i));
      i = quote;
      if (i + 1 >= s.size() || s[i + 1] != '\'') break;
      name.push_back('\'');
      i += 2;
    }
    if (i + 1 >= s.size() || s[i + 1] != '!') {
      out.uncomputable = "quoted name that is no sheet reference";
    } else if (!name.empty() && name[0] == '[') {
      out.uncomputable = "reference to another workbook";
    } else if (name.find(':') != std::string::npos) {
      out.uncomputable = "reference over several sheets";
    }
    taken = i + 2;
    return;
  }
  const std::size_t end = NameEnd(s, 0);
  if (end == 0 || end >= s.size()) return;
  if (s[end] == '!') {
    taken = end + 1;
    name.assign(s.substr(0, end));
    return;
  }
  if (s[end] == ':') {
    const std::size_t second = NameEnd(s, end + 1);
    if (second > end + 1 && second < s.size() && s[second] == '!') {
      out.uncomputable = "reference over several sheets";
    }
  }
}

// A cell "$A$1" at the start of `s` not followed by more of a name; 0 if none.
std::size_t ReadCell(std::string_view s, std::int32_t& row, std::int32_t& column, bool& rowAbsolute,
                     bool& columnAbsolute) {
  const std::size_t letters = formula::ReadColumn(s, column, columnAbsolute);
  if (letters == 0) return 0;
  const std::size_t digits = formula::ReadRow(s.substr(letters), row, rowAbsolute);
  if (digits == 0 || NameCharAt(s, letters + digits)) return 0;
  return letters + digits;
}

// A cell, an area of cells, of whole columns or of whole rows.
std::size_t ReadArea(std::string_view s, Node& n) {
  auto& a = n.area;
  std::size_t first = ReadCell(s, a.firstRow, a.firstColumn, a.firstRowAbsolute, a.firstColumnAbsolute);
  if (first > 0) {
    if (first < s.size() && s[first] == ':') {
      const std::size_t second = ReadCell(s.substr(first + 1), a.lastRow, a.lastColumn, a.lastRowAbsolute,
                                          a.lastColumnAbsolute);
      if (second > 0) {
        n.kind = NodeKind::Area;
        return first + 1 + second;
      }
    }
    n.kind = NodeKind::Cell;
    n.cell.row = a.firstRow;
    n.cell.column = a.firstColumn;
    n.cell.rowAbsolute = a.firstRowAbsolute;
    n.cell.columnAbsolute = a.firstColumnAbsolute;
    return first;
  }
  // Whole columns "A:C": rows fixed to the whole sheet, so a shared formula keeps them.
  first = formula::ReadColumn(s, a.firstColumn, a.firstColumnAbsolute);
  if (first > 0 && first < s.size() && s[first] == ':') {
    const std::size_t second = formula::ReadColumn(s.substr(first + 1), a.lastColumn, a.lastColumnAbsolute);
    if (second > 0 && !NameCharAt(s, first + 1 + second)) {
      n.kind = NodeKind::Area;
      a.firstRow = 0;
      a.lastRow = formula::kSheetRows - 1;
      a.firstRowAbsolute = a.lastRowAbsolute = true;
      return first + 1 + second;
    }
  }
  first = formula::ReadRow(s, a.firstRow, a.firstRowAbsolute);
  if (first > 0 && first < s.size() && s[first] == ':') {
    const std::size_t second = formula::ReadRow(s.substr(first + 1), a.lastRow, a.lastRowAbsolute);
    if (second > 0 && !NameCharAt(s, first + 1 + second)) {
      n.kind = NodeKind::Area;
      a.firstColumn = 0;
      a.lastColumn = formula::kSheetColumns - 1;
      a.firstColumnAbsolute = a.lastColumnAbsolute = true;
      return first + 1 + second;
    }
  }
  return 0;
}

void OrderCorners(formula::AreaRef& a) {
  if (a.firstRow > a.lastRow) {
    std::swap(a.firstRow, a.lastRow);
    std::swap(a.firstRowAbsolute, a.lastRowAbsolute);
  }
  if (a.firstColumn > a.lastColumn) {
    std::swap(a.firstColumn, a.lastColumn);
    std::swap(a.firstColumnAbsolute, a.lastColumnAbsolute);
  }
}

// "#REF!" in any case of its letters at the start of `s`.
bool IsRefError(std::string_view s) {
  return s.size() >= 5 && s[0] == '#' && (s[1] | 0x20) == 'r' && (s[2] | 0x20) == 'e' && (s[3] | 0x20) == 'f' &&
         s[4] == '!';
}

OperandText ReadOperand(std::string_view s) {
  if (s[0] == '[') {
    return Uncomputable(s.size() > 1 && IsDigit(s[1]) ? "reference to another workbook"
                                                       : "structured table reference");
  }
  OperandText out;
  Node& n = out.node;
  // The sheet is read into the cell's place; an area or #REF! moves or drops it.
  std::size_t taken = 0;
  ReadSheet(s, taken, n.cell.sheet, out);
  if (!out.uncomputable.empty()) return out;
  const std::string_view rest = s.substr(taken);
  if (IsRefError(rest)) {
    std::size_t end = 5;
    while (end < rest.size() && (IsNameChar(rest[end]) || rest[end] == '$' || rest[end] == ':')) ++end;
    n.cell.sheet.clear();
    n.kind = NodeKind::Error;
    n.error = formula::ErrorValue::Ref;
    out.length = taken + end;
    return out;
  }
  if (const std::size_t length = ReadArea(rest, n); length > 0) {
    OrderCorners(n.area);
    if (n.kind == NodeKind::Area) {
      n.area.sheet = std::move(n.cell.sheet);
      n.cell.sheet.clear();
    }
    out.length = taken + length;
    return out;
  }
  if (!rest.empty() && IsNameStart(rest[0])) {
    if (IsR1C1(rest)) return Uncomputable("R1C1 reference");
    const std::size_t end = NameEnd(rest, 0);
    if (end < rest.size() && rest[end] == '[') return Uncomputable("structured table reference");
    n.kind = NodeKind::Name;
    n.text.assign(rest.substr(0, end));
    out.length = taken + end;
    return out;
  }
  if (taken > 0) return Uncomputable("malformed reference after a sheet name");
  return out;
}

std::string FunctionName(std::string_view written) {
  std::string name = formula::UpperAscii(written);
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const std::string_view prefix : {std::string_view("_XLFN."), std::string_view("_XLWS.")}) {
      if (name.size() > prefix.size() && std::string_view(name).substr(0, prefix.size()) == prefix) {
        name.erase(0, prefix.size());
        stripped = true;
      }
    }
  }
  return name;
}

}  // namespace

formula::Expression ParseFormula(std::string_view text) {
  static constexpr formula::TextDialect kDialect{',', ',', ' ', &ReadOperand, &FunctionName};
  return formula::ParseText(text, kDialect);
}

}  // namespace zumt::spreadsheet::xlsx
