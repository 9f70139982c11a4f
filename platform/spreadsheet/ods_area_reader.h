#pragma once

// One table's cells read from content.xml as it streams by: only the rows of
// the table's sheet that the area spans are looked at, repeated rows and
// cells are expanded only where they overlap the area, and the parse stops
// after the area's last row.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/spreadsheet/cell.h"
#include "platform/spreadsheet/ods_cell_address.h"
#include "platform/spreadsheet/ods_xml.h"

namespace zumt::spreadsheet::ods {

struct AreaLimits {
  std::size_t maxCells;      // rows x columns of the table
  std::size_t maxTextBytes;  // UTF-8 bytes of all its texts
};

// The cells of an area: its first row, and the further rows up to the
// sheet's last used row (a row with a cell that holds a value or a text,
// inside the area or beside it), each with one cell per column.
struct AreaCells {
  Row header;
  std::vector<Row> rows;
};

class AreaReader final : public ContentHandler {
 public:
  // `sheet` counts the sheets of content.xml from 0; `table` names the table
  // in error messages.
  AreaReader(std::size_t sheet, const CellRange& area, std::string table, const AreaLimits& limits);

  void Start(Ns ns, std::string_view local, Attributes attrs) override;
  void End(Ns ns, std::string_view local) override;
  void Characters(std::string_view text) override;
  bool Done() const override { return done_; }

  // The cells, once the parse has ended. Throws SpreadsheetError for a
  // table beyond the limits or a sheet that content.xml does not hold.
  AreaCells Finish();

 private:
  void StartInSheet(Ns ns, std::string_view local, Attributes attrs);
  void StartRow(Attributes attrs);
  void StartCell(std::string_view local, Attributes attrs);
  void StartInParagraph(Ns ns, std::string_view local, Attributes attrs);
  void EndCell();
  void EndRow();
  Cell CellValue();
  void Emit(char c);
  void EmitSpaces(std::uint64_t n);
  Row& Target(std::uint64_t row);
  void Grow(std::size_t nrows);
  void CheckText(std::size_t pending) const;  // the cell's text so far fits beside the table's
  void AddText(std::size_t bytes);
  void Fail();

  const std::size_t sheet_;
  const CellRange area_;
  const std::string table_;
  const AreaLimits limits_;
  const std::size_t ncols_;

  SheetDepth depth_;
  std::size_t sheetsSeen_ = 0;
  int sheetLevel_ = 0;  // depth of the table's table:table while it is open
  bool found_ = false;
  bool done_ = false;
  int skip_ = 0;  // open elements of a subtree passed over
  std::exception_ptr error_;

  // The current row: its first index and how often it repeats.
  bool inRow_ = false;
  std::uint64_t row_ = 0;
  std::uint64_t rowRepeat_ = 1;
  bool rowUsed_ = false;
  bool rowHasCells_ = false;
  std::size_t rowTextBytes_ = 0;
  Row rowCells_;

  // The current cell: its first column, how often it repeats, its attributes.
  bool inCell_ = false;
  std::uint64_t col_ = 0;
  std::uint64_t cellRepeat_ = 1;
  bool cellInArea_ = false;
  bool hasFormula_ = false;
  bool calcError_ = false;
  bool hasStringValue_ = false;
  std::string valueType_;
  std::string value_;  // office:value, date-value, time-value or boolean-value as the type needs
  std::string stringValue_;

  // The text of the cell's paragraphs, white space collapsed as the format
  // prescribes.
  int paraCount_ = 0;
  int paraDepth_ = 0;  // elements open inside the current paragraph, itself included
  bool atParaStart_ = false;
  bool prevSpace_ = false;
  bool textSeen_ = false;
  std::string text_;

  AreaCells out_;
  long long lastUsed_ = -1;
  std::size_t textBytes_ = 0;
};

}  // namespace zumt::spreadsheet::ods
