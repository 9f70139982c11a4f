// SheetRecording: one sheet's used cells kept from the walk of content.xml that opens the document, told again later to any reader of the sheet.
// Format: OpenDocument 1.2 Part 1, 9.1.2 table:table, 9.1.4 table:table-cell, 19.615 and 19.617 repeats.
#pragma once

// The names that make tables come after the sheets, so the pass that opens
// a document walks every sheet before it knows which areas will be read.
// It keeps what any reader of a sheet could take from the walk: every cell
// that holds a value or a text, has a value type or a formula, with its
// row's and its own place and repeats as the walk counted them, its decoded
// value, its formula's text and the bytes of its paragraphs' text. The
// cells nobody can take (empty, uncovered, or covered: every reader passes
// over a covered cell) and rows without any other cell are left out, so a
// recording holds a few bytes a cell in a compact byte form, a fraction of
// the sheet's XML.
//
// Telling a recording again calls the reader as the walk of the sheet's
// XML would: the same rows and cells in the same order, skipped where the
// reader skips, a text longer than the reader's room refused with the same
// error, and it stops where the reader is done.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/ods/table_walk.h"

namespace zumt::spreadsheet::ods {

class SheetRecording final : public TableWalk::Visitor {
 public:
  // `textRoom`: the most text a cell can hold for any reader (a longer one
  // is noted as too long); `budget`: the bytes the recording may take, past
  // which it is given up (Abandoned) and holds nothing.
  SheetRecording(std::size_t textRoom, std::size_t budget) : textRoom_(textRoom), budget_(budget) {}

  // Recording, as the walk's reader.
  bool StartRow(std::uint64_t first, std::uint64_t repeat) override;
  TableWalk::Read StartCell(std::uint64_t column, std::uint64_t repeat, const TableWalk::CellStart& start) override;
  void EndCell(TableWalk::CellEnd& end) override;
  void EndRow() override {}
  std::size_t TextRoom() const override { return textRoom_; }
  bool Done() const override { return abandoned_; }

  // Once the sheet has ended: the last block shrunk to what it holds.
  void Finish();

  // True once the recording outgrew its budget: it then holds nothing, and
  // the sheet must be walked in its XML again.
  bool Abandoned() const { return abandoned_; }
  // The bytes it holds.
  std::size_t Bytes() const { return bytes_; }

  // Tells the recorded sheet to `reader` and frees the recording as it
  // goes (it is told once). `owner` names the reader's cells in the message
  // of a text past its room.
  void Replay(TableWalk::Visitor& reader, const std::string& owner) &&;

 private:
  // Room for a record of at most `size` bytes at the end of the last block,
  // or in a new one (Grow); false once the recording is given up.
  bool Reserve(std::size_t size) {
    if (!blocks_.empty() && blocks_.back().capacity() - blocks_.back().size() >= size) return true;
    return Grow(size);
  }
  bool Grow(std::size_t size);
  void Abandon();

  const std::size_t textRoom_;
  const std::size_t budget_;
  bool abandoned_ = false;
  std::size_t bytes_ = 0;
  std::vector<std::string> blocks_;

  // The row being walked, written before its first recorded cell.
  std::uint64_t row_ = 0;
  std::uint64_t rowRepeat_ = 1;
  bool rowWritten_ = false;
  std::uint64_t nextColumn_ = 0;  // after the last cell recorded in the row
  // The cell being walked, from its start tag.
  std::uint64_t column_ = 0;
  std::uint64_t columnRepeat_ = 1;
  bool typed_ = false;
  bool hasFormula_ = false;
  std::string formula_;
};

}  // namespace zumt::spreadsheet::ods
