// TableWalk: the rows and cells of one sheet from the events of content.xml inside its table:table, told to a reader that takes what it needs.
// Format: OpenDocument 1.2 Part 1, 9.1.2 table:table, 9.1.3 table:table-row, 9.1.4 table:table-cell, 9.1.5 table:covered-table-cell, 9.1.9-9.1.11 row groups, 19.615 table:number-columns-repeated, 19.617 table:number-rows-repeated.
#pragma once

// A sheet is a sequence of rows, each a sequence of cells, and both carry a
// repeat count: LibreOffice ends every sheet with one row repeated to the
// 1,048,576th and every row with one cell repeated to the 16,384th column.
// The walk only counts repeats; a reader expands them where it wants the
// cells. Every reader of a sheet's cells walks it here, so that they agree
// on where each cell is and what it holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/spreadsheet/ods/cell_content.h"
#include "platform/spreadsheet/ods/sheet_depth.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::ods {

class TableWalk {
 public:
  // What a reader wants of a cell.
  enum class Read : std::uint8_t {
    Skip,      // nothing: the cell's subtree is passed over
    Presence,  // its value, its text only noted as present (whether the cell is used)
    Content,   // its value with its text
    Keep,      // the same, a text past TextRoom noted as too long rather than refused
  };

  // A cell's start tag, as far as a reader decides by it (valid during the call).
  struct CellStart {
    bool covered = false;             // table:covered-table-cell, hidden under a merged cell
    const char* valueType = nullptr;  // office:value-type, nullptr when absent
    const char* formula = nullptr;    // table:formula as written ("of:=..."), nullptr when absent
  };

  // A cell's end, as the walk decoded it (the reader may move from it).
  struct CellEnd {
    Cell value;              // as every table shows it (a formula cell's stored result)
    bool hasResult = false;  // for a formula cell: whether the file keeps a result for it
    std::size_t textBytes = 0;  // of its paragraphs' text, CellContent::kTooLong past a Keep read's room
  };

  // The reader of the walk: told of the rows and cells in sheet order, rows
  // and columns counted from 0.
  class Visitor {
   public:
    virtual ~Visitor() = default;
    // A row at `first` standing for `repeat` rows: false passes over its cells.
    virtual bool StartRow(std::uint64_t first, std::uint64_t repeat) = 0;
    // A cell of that row at `column` standing for `repeat` cells.
    virtual Read StartCell(std::uint64_t column, std::uint64_t repeat, const CellStart& start) = 0;
    // The cell that StartCell did not skip, once it has ended.
    virtual void EndCell(CellEnd& cell) = 0;
    // The row that StartRow took, once it has ended.
    virtual void EndRow() = 0;
    // The bytes of text the next cell read with Content or Keep may hold.
    virtual std::size_t TextRoom() const = 0;
    // True once nothing further of the sheet matters (asked as each row ends).
    virtual bool Done() const = 0;
  };

  // `owner` ("table X", "sheet Y") names the reader's cells in messages.
  TableWalk(Visitor& visitor, std::string owner) : visitor_(visitor), content_(std::move(owner)) {}

  // The events inside the sheet's table:table (not its own start and end),
  // inline: they come for every element of the sheet. End is true once the
  // reader wants nothing further of the sheet (asked at the end of a row).
  void Start(Ns ns, std::string_view local, const XmlAttributes& attrs) {
    if (skip_) {
      ++skip_;
    } else if (inCell_) {
      if (!content_.Start(ns, local, attrs)) skip_ = 1;
    } else {
      StartOutsideCell(ns, local, attrs);
    }
  }
  bool End() {
    if (skip_) {
      --skip_;
    } else if (inCell_) {
      if (content_.Open()) {
        content_.End();
      } else {
        EndCell();
      }
    } else if (inRow_) {
      return EndRow();
    }
    // else the end of a group of rows
    return false;
  }
  void Text(std::string_view text) {
    if (skip_ == 0 && inCell_) content_.Text(text);
  }

 private:
  void StartOutsideCell(Ns ns, std::string_view local, const XmlAttributes& attrs);
  void StartRow(const XmlAttributes& attrs);
  void StartCell(bool covered, const XmlAttributes& attrs);
  void EndCell();
  bool EndRow();

  Visitor& visitor_;
  CellContent content_;
  CellEnd end_;
  int skip_ = 0;  // open elements of a subtree passed over

  bool inRow_ = false;
  std::uint64_t row_ = 0;  // the current row's first index, or the next row's
  std::uint64_t rowRepeat_ = 1;
  bool inCell_ = false;
  std::uint64_t col_ = 0;  // the current cell's first column, or the next cell's
  std::uint64_t cellRepeat_ = 1;
};

}  // namespace zumt::spreadsheet::ods
