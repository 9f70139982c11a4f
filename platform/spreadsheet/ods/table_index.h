// TableIndex: the pass over content.xml that opens a document: the sheets, the names that make tables, and each sheet's cells recorded.
// Format: OpenDocument 1.2 Part 1, 9.4.11 table:named-expressions, 9.4.12 table:named-range, 9.4.13 table:named-expression.
#pragma once

// The sheets in order and the names that make tables (table:named-range,
// and table:named-expression when it is a plain range), workbook-scope ones
// and those of each sheet. The names come after the sheets, so each sheet's
// cells are walked on the way and kept in a SheetRecording, for the tables
// and the recomputation to take without parsing the part again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/ods/cell_address.h"
#include "platform/spreadsheet/ods/sheet_depth.h"
#include "platform/spreadsheet/ods/sheet_recording.h"
#include "platform/spreadsheet/ods/table_walk.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::ods {

// A name that is one area on one existing sheet, and whose it is.
struct ScopedArea {
  NamedArea area;
  long scope = -1;  // -1: the workbook's, else the index of the sheet it belongs to
};

class TableIndex final : public XmlHandler {
 public:
  // `textRoom`: the most text one cell can hold for any reader;
  // `recordBudget`: the bytes the recordings of all sheets may take
  // together (the sheet that outgrows it and those after it are not kept).
  TableIndex(std::size_t textRoom, std::size_t recordBudget) : textRoom_(textRoom), budget_(recordBudget) {}

  void StartElement(const XmlName& name, const XmlAttributes& attrs) override;
  void EndElement(const XmlName& name) override;
  void Text(std::string_view text) override {
    if (walk_ && skip_ == 0 && namesLevel_ == 0) walk_->Text(text);
  }
  bool Done() const override { return done_; }

  const std::vector<std::string>& Sheets() const { return sheets_; }

  // For each sheet, the bytes of content.xml between the end of
  // office:spreadsheet's start tag and the start of the sheet's own: the
  // sheets before it and the document's settings, whole elements all. A
  // parse that leaves them out sees the sheet as the first.
  const std::vector<XmlByteRange>& BytesBeforeSheets() const { return before_; }

  // The names that are one area on one existing sheet, in document order (a
  // sheet's own names come inside the sheet, before the workbook's), one per
  // spelling compared case-insensitively: a workbook-scope name wins over a
  // sheet-scope name, otherwise the first stays. A name whose range points
  // to a sheet the document lacks is no table.
  std::vector<NamedArea> Tables() const;

  // Every name that is one area on one existing sheet, in document order,
  // with its scope (several may share a spelling).
  std::vector<ScopedArea> Areas() const;

  // Each sheet's recording (nullptr for a sheet not kept), moved out.
  std::vector<std::unique_ptr<SheetRecording>> TakeRecordings() { return std::move(recordings_); }

 private:
  struct Name {
    std::string name;
    long scope = -1;  // -1: the workbook, else the sheet it belongs to
    std::string range;
    bool expression = false;  // table:expression rather than table:cell-range-address
    std::string base;         // table:base-cell-address
  };
  std::optional<NamedArea> Resolve(const Name& n) const;
  void StartSheet(const XmlAttributes& attrs);
  void EndSheet();

  SheetDepth depth_;
  long sheet_ = -1;  // the sheet open at its own level, while it is
  int sheetLevel_ = 0;
  int namesLevel_ = 0;  // depth of the open table:named-expressions
  int skip_ = 0;
  bool done_ = false;
  std::vector<std::string> sheets_;
  std::vector<XmlByteRange> before_;
  std::uint64_t bodyContent_ = 0;  // where office:spreadsheet's content starts
  std::vector<Name> names_;

  const std::size_t textRoom_;
  std::size_t budget_;  // left for the sheets still to come
  std::vector<std::unique_ptr<SheetRecording>> recordings_;
  std::unique_ptr<TableWalk> walk_;  // into the open sheet's recording, while it is kept
};

}  // namespace zumt::spreadsheet::ods
