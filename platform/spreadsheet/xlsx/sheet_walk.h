// SheetWalk: the <sheetData> of a worksheet part streamed cell by cell, each cell's parts handed to a sink.
// Format: ECMA-376 Part 1, 18.3.1.73 row, 18.3.1.4 c, 18.3.1.96 v, 18.3.1.40 f, 18.3.1.53 is, 18.18.11 ST_CellType.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/spreadsheet/kit/limits.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xlsx/references.h"
#include "platform/spreadsheet/xlsx/rich_text.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::xlsx {

// A cell's `t`: how its value is written.
enum class ValueType : std::uint8_t { Number, Shared, String, Inline, Boolean, Error, Date };

inline ValueType ValueTypeOf(const char* t) {
  if (!t) return ValueType::Number;
  const std::string_view s(t);
  if (s == "s") return ValueType::Shared;
  if (s == "str") return ValueType::String;
  if (s == "inlineStr") return ValueType::Inline;
  if (s == "b") return ValueType::Boolean;
  if (s == "e") return ValueType::Error;
  if (s == "d") return ValueType::Date;
  return ValueType::Number;
}

// A whole number of XML text (blanks around it allowed).
template <typename T>
bool ParseUnsigned(std::string_view s, T& v) {
  s = TrimXmlSpace(s);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// A cell's <f> (18.3.1.40): its `t` (18.18.6 ST_CellFormulaType), the
// range `ref` of a shared group's first cell or of an array, the group
// number `si`, and its text.
struct FormulaParts {
  enum class Type : std::uint8_t { Normal, Shared, Array, DataTable, Other };
  bool present = false;
  Type type = Type::Normal;
  bool hasRef = false;
  bool hasGroup = false;
  std::uint32_t group = 0;
  std::string text;
};

// One cell as the walk met it. `value` and `inlineText` are gathered only
// for a cell its sink wants; `formula` only for a sink that keeps formulas.
struct CellParts {
  std::uint32_t row = 0, col = 0;
  ValueType type = ValueType::Number;
  std::uint32_t style = 0;
  bool wanted = false;
  // It holds a <v>, <f> or <is>: a value, cached or not (a cell only formatted holds none).
  bool used = false;
  bool hasValue = false;  // it holds a <v> or an <is>
  std::string value;      // the text of <v>
  RichText inlineText;    // the text of <is>
  FormulaParts formula;
};

// Streams the cells of a worksheet to `Sink`, which has
//   static constexpr bool kFormulas;      whether <f> is read
//   bool Wants(row, col);                 whether the cell's value is gathered
//   void Cell(CellParts&);                at the end of each cell
// and gets every cell of <sheetData>, whatever their order.
// Rows and cells without a reference follow the one before; a reference
// beyond the largest sheet throws SpreadsheetError naming the sheet.
template <class Sink>
class SheetWalk final : public XmlHandler {
 public:
  SheetWalk(Sink& sink, const std::string& sheetName) : sink_(sink), sheetName_(sheetName) {}

  void StartElement(const XmlName& name, const XmlAttributes& attributes) override {
    const std::string_view local = name.local;
    if (inCell_) {
      if (inlineDepth_ > 0) {
        ++inlineDepth_;
        c_.inlineText.Start(local);
      } else if (local == "v") {
        c_.used = c_.hasValue = true;
        inValue_ = c_.wanted;
      } else if (local == "f") {
        c_.used = true;  // a formula cell holds a value, cached or not
        if constexpr (Sink::kFormulas) StartFormula(attributes);
      } else if (local == "is") {
        c_.used = c_.hasValue = true;
        inlineDepth_ = 1;
      }
      return;
    }
    if (!inSheetData_) {
      inSheetData_ = local == "sheetData";
      return;
    }
    if (local == "row") {
      StartRow(attributes);
    } else if (local == "c") {
      StartCell(attributes);
    }
  }

  void EndElement(const XmlName& name) override {
    const std::string_view local = name.local;
    if (inCell_) {
      if (inlineDepth_ > 0) {
        if (--inlineDepth_ > 0) c_.inlineText.End(local);
      } else if (local == "v") {
        inValue_ = false;
      } else if (Sink::kFormulas && local == "f") {
        inFormula_ = false;
      } else if (local == "c") {
        EndCell();
      }
    } else if (local == "sheetData") {
      inSheetData_ = false;
    }
  }

  void Text(std::string_view text) override {
    if (inValue_) {
      c_.value.append(text);
    } else if (Sink::kFormulas && inFormula_) {
      c_.formula.text.append(text);
    } else if (inlineDepth_ > 0 && c_.wanted) {
      c_.inlineText.Text(text);
    }
  }

 private:
  void StartRow(const XmlAttributes& attributes) {
    std::uint32_t r = 0;
    const char* ref = attributes.Get("r");
    if (ref && ParseUnsigned(ref, r) && r >= 1 && r <= kMaxRows) {
      row_ = r - 1;
    } else if (ref || nextRow_ >= kMaxRows) {
      throw SpreadsheetError("row number " + std::string(ref ? ref : std::to_string(nextRow_ + 1)) +
                             " out of range in sheet '" + sheetName_ + "'");
    } else {
      row_ = nextRow_;
    }
    nextRow_ = row_ + 1;
    nextCol_ = 0;
  }

  void StartCell(const XmlAttributes& attributes) {
    // The three attributes a cell is read by, in one pass over its start
    // tag (a tag holds each name once; other attributes are passed over).
    const char* ref = nullptr;
    const char* type = nullptr;
    const char* style = nullptr;
    for (const XmlAttribute& a : attributes) {
      if (a.name.local.size() != 1 || !a.name.ns.empty()) continue;
      switch (a.name.local[0]) {
        case 'r': ref = a.value; break;
        case 't': type = a.value; break;
        case 's': style = a.value; break;
        default: break;
      }
    }
    if (ref) {
      const std::optional<CellRef> cell = ParseCellRef(ref);
      if (!cell) {
        throw SpreadsheetError("bad cell reference '" + std::string(ref).substr(0, 20) + "' in sheet '" +
                               sheetName_ + "'");
      }
      row_ = cell->row;
      col_ = cell->col;
      nextRow_ = row_ + 1;
    } else {
      if (nextCol_ >= kMaxCols) {
        throw SpreadsheetError("more than " + std::to_string(kMaxCols) + " cells in a row of sheet '" +
                               sheetName_ + "'");
      }
      col_ = nextCol_;
    }
    nextCol_ = col_ + 1;
    c_.row = row_;
    c_.col = col_;
    c_.type = ValueTypeOf(type);
    c_.style = 0;
    if (style) ParseUnsigned(style, c_.style);
    inCell_ = true;
    c_.used = c_.hasValue = false;
    c_.wanted = sink_.Wants(row_, col_);
    c_.value.clear();
    if constexpr (Sink::kFormulas) {
      c_.formula.present = false;
      c_.formula.text.clear();
    }
  }

  void StartFormula(const XmlAttributes& attributes) {
    FormulaParts& f = c_.formula;
    if (f.present) return;  // a second <f> in one cell: the first one stands
    f.present = true;
    inFormula_ = true;
    const char* t = attributes.Get("t");
    const std::string_view type = t ? TrimXmlSpace(t) : std::string_view("normal");
    f.type = type == "normal"      ? FormulaParts::Type::Normal
             : type == "shared"    ? FormulaParts::Type::Shared
             : type == "array"     ? FormulaParts::Type::Array
             : type == "dataTable" ? FormulaParts::Type::DataTable
                                   : FormulaParts::Type::Other;
    f.hasRef = attributes.Get("ref") != nullptr;
    const char* si = attributes.Get("si");
    f.hasGroup = si && ParseUnsigned(si, f.group);
  }

  void EndCell() {
    inCell_ = false;
    inValue_ = false;
    inFormula_ = false;
    inlineDepth_ = 0;
    sink_.Cell(c_);
    if (c_.inlineText.RawSize() != 0) c_.inlineText.Take();
  }

  Sink& sink_;
  const std::string& sheetName_;
  CellParts c_;
  bool inSheetData_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inFormula_ = false;
  int inlineDepth_ = 0;  // inside <is>
  std::uint32_t row_ = 0, col_ = 0;
  std::uint32_t nextRow_ = 0, nextCol_ = 0;  // where a row or cell without a reference goes
};

}  // namespace zumt::spreadsheet::xlsx
