// AreaReader: the cells of one table's area from the stream of content.xml.
//
// A sheet in content.xml is a sequence of rows, each a sequence of cells, and
// both carry a repeat count: LibreOffice ends every sheet with one row
// repeated to the 1,048,576th and every row with one cell repeated to the
// 16,384th column. Repeats are therefore only counted, never expanded,
// except where a repeated row or cell overlaps the area (and then at most
// over the area's own rows and columns).
//
// The reader's callbacks run inside the XML parser, which is C code: they
// throw nothing. An error is kept, the parse is ended early, and Finish
// throws it.
#include "platform/spreadsheet/ods_area_reader.h"

#include <algorithm>
#include <limits>

#include "platform/spreadsheet/ods_values.h"
#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet::ods {

namespace {

// Repeats beyond any sheet's size only move past the sheet's end.
constexpr std::uint64_t kMaxRepeat = std::uint64_t{1} << 32;

std::uint64_t Repeat(Attributes attrs, std::string_view local) {
  const std::string_view* v = Find(attrs, Ns::Table, local);
  if (!v) return 1;
  std::uint64_t n = 0;
  for (char c : *v) {
    if (c < '0' || c > '9') return 1;
    n = std::min(kMaxRepeat, n * 10 + static_cast<std::uint64_t>(c - '0'));
  }
  return n == 0 ? 1 : n;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

AreaReader::AreaReader(std::size_t sheet, const CellRange& area, std::string table, const AreaLimits& limits)
    : sheet_(sheet),
      area_(area),
      table_(std::move(table)),
      limits_(limits),
      ncols_(area.lastCol - area.firstCol + 1) {
  out_.header.resize(ncols_);
  rowCells_.resize(ncols_);
}

void AreaReader::Fail() {
  error_ = std::current_exception();
  done_ = true;
}

void AreaReader::Start(Ns ns, std::string_view local, Attributes attrs) {
  const bool opensSheet = depth_.Start(ns, local);
  if (done_) return;
  if (skip_) {
    ++skip_;
    return;
  }
  try {
    if (opensSheet) {
      if (sheetsSeen_++ == sheet_) {
        found_ = true;
        sheetLevel_ = depth_.depth();
      } else {
        skip_ = 1;
      }
      return;
    }
    if (sheetLevel_ == 0) return;  // outside the table's sheet: nothing to look at yet
    StartInSheet(ns, local, attrs);
  } catch (...) {
    Fail();
  }
}

void AreaReader::StartInSheet(Ns ns, std::string_view local, Attributes attrs) {
  if (paraDepth_ > 0) {
    StartInParagraph(ns, local, attrs);
  } else if (inCell_) {
    // A cell's value is its office attributes and its paragraphs; its
    // annotation, its drawings and anything else are not part of it.
    if (ns == Ns::Text && (local == "p" || local == "h")) {
      if (paraCount_++ > 0 && cellInArea_) {
        CheckText(text_.size() + 1);
        text_.push_back('\n');  // paragraphs are lines
      }
      paraDepth_ = 1;
      atParaStart_ = true;
      prevSpace_ = false;
    } else {
      skip_ = 1;
    }
  } else if (inRow_) {
    if (ns == Ns::Table && (local == "table-cell" || local == "covered-table-cell")) {
      StartCell(local, attrs);
    } else {
      skip_ = 1;
    }
  } else if (ns == Ns::Table && local == "table-row") {
    StartRow(attrs);
  } else if (ns == Ns::Table &&
             (local == "table-header-rows" || local == "table-rows" || local == "table-row-group")) {
    // Groups of rows: their rows count in sheet order like any other.
  } else {
    skip_ = 1;  // columns, shapes, forms, the sheet's own names ...
  }
}

void AreaReader::StartRow(Attributes attrs) {
  rowRepeat_ = Repeat(attrs, "number-rows-repeated");
  if (row_ + rowRepeat_ - 1 < area_.firstRow) {
    // Rows above the area: their cells matter neither as values nor as the
    // sheet's last used row, which only counts below the area's first row.
    row_ += rowRepeat_;
    skip_ = 1;
    return;
  }
  inRow_ = true;
  col_ = 0;
  rowUsed_ = false;
  if (rowHasCells_) {
    for (Cell& c : rowCells_) c = Cell{};
  }
  rowHasCells_ = false;
  rowTextBytes_ = 0;
}

void AreaReader::StartCell(std::string_view local, Attributes attrs) {
  cellRepeat_ = Repeat(attrs, "number-columns-repeated");
  cellInArea_ = col_ <= area_.lastCol && col_ + cellRepeat_ - 1 >= area_.firstCol;
  // A covered cell (hidden under a merged one) is empty, whatever it holds.
  const bool covered = local == "covered-table-cell";
  const std::string_view* type = Find(attrs, Ns::Office, "value-type");
  hasFormula_ = Find(attrs, Ns::Table, "formula") != nullptr;
  if (covered || (!cellInArea_ && (rowUsed_ || type || hasFormula_))) {
    // Nothing more to learn from this cell: beside the area it only says
    // whether the row is used, and a value type or a formula says so.
    if (!covered) rowUsed_ = true;
    col_ += cellRepeat_;
    skip_ = 1;
    return;
  }
  inCell_ = true;
  valueType_.assign(type ? *type : std::string_view());
  const std::string_view* calc = Find(attrs, Ns::Calcext, "value-type");
  calcError_ = calc && *calc == "error";
  const char* valueAttr = valueType_ == "date"      ? "date-value"
                          : valueType_ == "time"    ? "time-value"
                          : valueType_ == "boolean" ? "boolean-value"
                                                    : "value";
  const std::string_view* value = Find(attrs, Ns::Office, valueAttr);
  value_.assign(value ? *value : std::string_view());
  const std::string_view* str = Find(attrs, Ns::Office, "string-value");
  hasStringValue_ = str != nullptr;
  stringValue_.assign(str ? *str : std::string_view());
  paraCount_ = 0;
  paraDepth_ = 0;
  textSeen_ = false;
  text_.clear();
}

void AreaReader::StartInParagraph(Ns ns, std::string_view local, Attributes attrs) {
  if (ns != Ns::Text || local == "note" || local == "ruby-text" || local == "tracked-changes") {
    skip_ = 1;  // notes, annotations, drawings: not the cell's text
    return;
  }
  ++paraDepth_;
  if (local == "s") {
    // text:s stands for text:c blanks that white-space collapsing keeps.
    std::uint64_t n = 1;
    if (const std::string_view* c = Find(attrs, Ns::Text, "c")) {
      n = 0;
      for (char ch : *c) {
        if (ch < '0' || ch > '9') {
          n = 1;
          break;
        }
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(ch - '0'), kMaxRepeat);
      }
    }
    EmitSpaces(n);
  } else if (local == "tab") {
    Emit('\t');
  } else if (local == "line-break") {
    Emit('\n');
  }
  // Spans, links, fields: their text is the paragraph's.
}

void AreaReader::Emit(char c) {
  textSeen_ = true;
  atParaStart_ = false;
  prevSpace_ = false;
  if (!cellInArea_) return;
  CheckText(text_.size() + 1);
  text_.push_back(c);
}

void AreaReader::EmitSpaces(std::uint64_t n) {
  if (n == 0) return;
  textSeen_ = true;
  atParaStart_ = false;
  prevSpace_ = false;
  if (!cellInArea_) return;
  CheckText(text_.size() + std::min<std::uint64_t>(n, limits_.maxTextBytes + 1));
  text_.append(static_cast<std::size_t>(n), ' ');
}

void AreaReader::Characters(std::string_view s) {
  if (done_ || skip_ || paraDepth_ == 0) return;
  try {
    // A paragraph's white space collapses: tabs and line ends are blanks, a
    // blank after a blank or at the paragraph's start is dropped.
    const std::size_t before = text_.size();
    for (char c : s) {
      if (IsSpace(c)) {
        if (atParaStart_ || prevSpace_) continue;
        prevSpace_ = true;
        textSeen_ = true;
        if (cellInArea_) text_.push_back(' ');
      } else {
        prevSpace_ = false;
        atParaStart_ = false;
        textSeen_ = true;
        if (cellInArea_) text_.push_back(c);
      }
    }
    if (text_.size() != before) CheckText(text_.size());
  } catch (...) {
    Fail();
  }
}

void AreaReader::End(Ns, std::string_view) {
  const bool closesBody = depth_.End();
  if (done_) return;
  if (skip_) {
    --skip_;
    return;
  }
  try {
    if (sheetLevel_ == 0) {
      if (closesBody) done_ = true;
      return;
    }
    if (paraDepth_ > 0) {
      --paraDepth_;
    } else if (inCell_) {
      EndCell();
    } else if (inRow_) {
      EndRow();
    } else if (depth_.depth() + 1 == sheetLevel_) {
      done_ = true;  // the sheet's end
    }
  } catch (...) {
    Fail();
  }
}

Cell AreaReader::CellValue() {
  auto text = [this]() { return Cell{CellType::Text, 0.0, std::move(text_)}; };
  // A formula that ends in an error: LibreOffice stores the error's text as
  // the cell's string and marks the cell as an error in its own attribute.
  if (calcError_) {
    const std::optional<int> code = ErrorCode(text_);
    return {CellType::Error, static_cast<double>(code ? *code : 0x0F), {}};  // unknown: #VALUE!
  }
  if (valueType_ == "float" || valueType_ == "percentage" || valueType_ == "currency") {
    if (const auto v = ParseNumber(value_)) return Cell::MakeNumber(*v);
  } else if (valueType_ == "date") {
    if (const auto v = ParseDate(value_)) return {CellType::Date, *v, {}};
  } else if (valueType_ == "time") {
    if (const auto v = ParseDuration(value_)) return {CellType::Date, *v, {}};
  } else if (valueType_ == "boolean") {
    if (const auto v = ParseBoolean(value_)) return {CellType::Boolean, *v ? 1.0 : 0.0, {}};
  } else if (valueType_ == "string") {
    if (hasStringValue_) return Cell::MakeText(std::move(stringValue_));
    return text();
  } else if (hasFormula_) {
    return text();  // a formula whose result has no type: an empty text
  }
  // No value type, or a value that does not read as its type: the text the
  // cell shows, if any, so that nothing it holds is lost.
  return textSeen_ ? text() : Cell{};
}

void AreaReader::EndCell() {
  inCell_ = false;
  Cell cell = CellValue();
  const std::uint64_t first = col_;
  col_ += cellRepeat_;
  if (cell.type == CellType::Empty) return;
  rowUsed_ = true;
  if (!cellInArea_) return;
  const std::uint64_t from = std::max<std::uint64_t>(first, area_.firstCol);
  const std::uint64_t to = std::min<std::uint64_t>(col_ - 1, area_.lastCol);
  AddText(cell.text.size() * (to - from + 1));
  rowTextBytes_ += cell.text.size() * (to - from + 1);
  for (std::uint64_t c = from; c <= to; ++c) rowCells_[c - area_.firstCol] = cell;
  rowHasCells_ = true;
}

void AreaReader::EndRow() {
  inRow_ = false;
  const std::uint64_t first = row_;
  row_ += rowRepeat_;
  if (rowUsed_) lastUsed_ = static_cast<long long>(std::min<std::uint64_t>(row_ - 1, kMaxRows));
  if (rowHasCells_) {
    const std::uint64_t from = std::max<std::uint64_t>(first, area_.firstRow);
    const std::uint64_t to = std::min<std::uint64_t>(row_ - 1, area_.lastRow);
    if (to > from) {
      // A repeated row copies its texts into every row it stands for.
      AddText(rowTextBytes_ * (to - from));
      if (to > area_.firstRow) Grow(static_cast<std::size_t>(to - area_.firstRow));
    }
    for (std::uint64_t r = from; r <= to; ++r) Target(r) = rowCells_;
  }
  if (row_ > area_.lastRow) done_ = true;  // rows below the area change nothing
}

Row& AreaReader::Target(std::uint64_t row) {
  if (row == area_.firstRow) return out_.header;
  const std::size_t i = static_cast<std::size_t>(row - area_.firstRow - 1);
  if (i >= out_.rows.size()) Grow(i + 1);
  return out_.rows[i];
}

void AreaReader::Grow(std::size_t nrows) {
  if (nrows > limits_.maxCells / ncols_) {
    throw SpreadsheetError("table " + table_ + " is too large: " + std::to_string(nrows) + " rows of " +
                           std::to_string(ncols_) + " columns");
  }
  while (out_.rows.size() < nrows) out_.rows.emplace_back(ncols_);
}

void AreaReader::CheckText(std::size_t pending) const {
  if (pending > limits_.maxTextBytes || textBytes_ + pending > limits_.maxTextBytes) {
    throw SpreadsheetError("table " + table_ + " holds too much text for the size of the workbook");
  }
}

void AreaReader::AddText(std::size_t bytes) {
  CheckText(bytes);
  textBytes_ += bytes;
}

AreaCells AreaReader::Finish() {
  if (error_) std::rethrow_exception(error_);
  if (!found_) throw SpreadsheetError("table " + table_ + ": its sheet is missing from content.xml");
  const long long last = std::min<long long>(area_.lastRow, lastUsed_);
  const std::size_t nrows =
      last > static_cast<long long>(area_.firstRow) ? static_cast<std::size_t>(last - area_.firstRow) : 0;
  if (nrows > out_.rows.size()) Grow(nrows);
  return std::move(out_);
}

}  // namespace zumt::spreadsheet::ods
