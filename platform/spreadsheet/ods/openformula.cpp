// The OpenFormula dialect of the formula text grammar: bracketed references "[$Sheet.A1:.B2]" and ";" between arguments.
#include "platform/spreadsheet/ods/openformula.h"

#include <string>
#include <utility>

#include "platform/formula/text_parser.h"

namespace zumt::spreadsheet::ods {
namespace {

using formula::Node;
using formula::NodeKind;
using formula::OperandText;

using formula::IsDigit;
using formula::IsNameChar;
using formula::IsNameStart;

// One corner of a reference: "$Sheet.$A$1", "'It''s'.A1", ".A1", ".A" (a
// whole column) or ".1" (a whole row).
struct Corner {
  std::string sheet;
  bool hasSheet = false;
  bool hasColumn = false, hasRow = false;
  std::int32_t row = 0, column = 0;
  bool rowAbsolute = false, columnAbsolute = false;
};

// Reads one corner from `s` at `i`; false if it is malformed.
bool ReadCorner(std::string_view s, std::size_t& i, Corner& c) {
  if (i < s.size() && s[i] == '$') ++i;
  if (i < s.size() && s[i] == '\'') {
    for (++i;; ++i) {
      if (i >= s.size()) return false;
      if (s[i] == '\'') {
        if (i + 1 >= s.size() || s[i + 1] != '\'') break;
        ++i;
      }
      c.sheet.push_back(s[i]);
    }
    ++i;
    c.hasSheet = true;
  } else {
    const std::size_t from = i;
    while (i < s.size() && s[i] != '.' && s[i] != ':') ++i;
    c.sheet.assign(s.substr(from, i - from));
    c.hasSheet = !c.sheet.empty();
  }
  if (i >= s.size() || s[i] != '.') return false;
  ++i;
  const std::string_view rest = s.substr(i);
  std::size_t taken = formula::ReadColumn(rest, c.column, c.columnAbsolute);
  c.hasColumn = taken > 0;
  const std::size_t digits = formula::ReadRow(rest.substr(taken), c.row, c.rowAbsolute);
  c.hasRow = digits > 0;
  // "$1" alone: ReadColumn took nothing, the "$" belongs to the row.
  taken += digits;
  i += taken;
  return taken > 0 && (i >= s.size() || s[i] == ':');
}

OperandText Uncomputable(std::string why) {
  OperandText out;
  out.uncomputable = std::move(why);
  return out;
}

// The inside of "[...]": one cell or one area of cells, whole columns or whole rows on one sheet.
OperandText ReadBracketed(std::string_view inner, std::size_t length) {
  if (!inner.empty() && inner[0] == '\'' && inner.find("'#") != std::string_view::npos) {
    return Uncomputable("reference to another document");
  }
  OperandText out;
  out.length = length;
  Node& n = out.node;
  if (inner.find("#REF!") != std::string_view::npos) {
    n.kind = NodeKind::Error;
    n.error = formula::ErrorValue::Ref;
    return out;
  }
  std::size_t i = 0;
  Corner first, last;
  if (!ReadCorner(inner, i, first)) return Uncomputable("reference not understood");
  if (i >= inner.size()) {
    if (!first.hasColumn || !first.hasRow) return Uncomputable("reference not understood");
    n.kind = NodeKind::Cell;
    n.cell = {std::move(first.sheet), first.row, first.column, first.rowAbsolute, first.columnAbsolute};
    return out;
  }
  ++i;  // ':'
  if (!ReadCorner(inner, i, last) || i != inner.size()) return Uncomputable("reference not understood");
  if (last.hasSheet && formula::UpperAscii(last.sheet) != formula::UpperAscii(first.sheet)) {
    return Uncomputable("reference over several sheets");
  }
  if (first.hasColumn != last.hasColumn || first.hasRow != last.hasRow) {
    return Uncomputable("reference not understood");
  }
  n.kind = NodeKind::Area;
  formula::AreaRef& a = n.area;
  a.sheet = std::move(first.sheet);
  a.firstRow = first.row, a.lastRow = last.row;
  a.firstColumn = first.column, a.lastColumn = last.column;
  a.firstRowAbsolute = first.rowAbsolute, a.lastRowAbsolute = last.rowAbsolute;
  a.firstColumnAbsolute = first.columnAbsolute, a.lastColumnAbsolute = last.columnAbsolute;
  if (!first.hasRow) {  // whole columns: rows fixed to the whole sheet
    a.firstRow = 0, a.lastRow = formula::kSheetRows - 1;
    a.firstRowAbsolute = a.lastRowAbsolute = true;
  }
  if (!first.hasColumn) {  // whole rows
    a.firstColumn = 0, a.lastColumn = formula::kSheetColumns - 1;
    a.firstColumnAbsolute = a.lastColumnAbsolute = true;
  }
  if (a.firstRow > a.lastRow) {
    std::swap(a.firstRow, a.lastRow);
    std::swap(a.firstRowAbsolute, a.lastRowAbsolute);
  }
  if (a.firstColumn > a.lastColumn) {
    std::swap(a.firstColumn, a.lastColumn);
    std::swap(a.firstColumnAbsolute, a.lastColumnAbsolute);
  }
  return out;
}

OperandText ReadOperand(std::string_view s) {
  if (s[0] == '[') {
    // The closing bracket, passing over quoted names (which may hold "]").
    bool quoted = false;
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (s[i] == '\'') quoted = !quoted;
      if (s[i] == ']' && !quoted) return ReadBracketed(s.substr(1, i - 1), i + 1);
    }
    return Uncomputable("reference without its closing bracket");
  }
  OperandText out;
  if (!IsNameStart(s[0])) return out;
  std::size_t end = 1;
  while (end < s.size() && IsNameChar(s[end])) ++end;
  out.length = end;
  out.node.kind = NodeKind::Name;
  out.node.text = std::string(s.substr(0, end));
  return out;
}

std::string FunctionName(std::string_view written) {
  std::string name = formula::UpperAscii(written);
  for (const std::string_view prefix :
       {std::string_view("ORG.OPENOFFICE."), std::string_view("ORG.LIBREOFFICE."), std::string_view("COM.MICROSOFT.")}) {
    if (name.size() > prefix.size() && std::string_view(name).substr(0, prefix.size()) == prefix) {
      name.erase(0, prefix.size());
      break;
    }
  }
  return name;
}

}  // namespace

formula::Expression ParseFormula(std::string_view text) {
  static constexpr formula::TextDialect kDialect{';', '~', '!', &ReadOperand, &FunctionName};
  std::string_view body = text;
  if (const std::size_t colon = text.find(":="); colon != std::string_view::npos && text.substr(0, 1) != "=") {
    const std::string_view prefix = text.substr(0, colon);
    if (prefix == "msoxl") return formula::Expression::Uncomputable("formula in Excel's syntax (msoxl)");
    if (prefix != "of" && prefix != "oooc") {
      return formula::Expression::Uncomputable("formula in an unknown syntax (" + std::string(prefix) + ")");
    }
    body = text.substr(colon + 2);
  } else if (!text.empty() && text[0] == '=') {
    body = text.substr(1);
  } else {
    return formula::Expression::Uncomputable("formula without its namespace prefix and \"=\"");
  }
  return formula::ParseText(body, kDialect);
}

}  // namespace zumt::spreadsheet::ods
