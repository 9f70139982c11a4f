// CellContent: one table:table-cell of content.xml decoded as its events go by: its value, its text, whether a formula keeps a result.
// Format: OpenDocument 1.2 Part 1, 9.1.4 table:table-cell, 19.385 office:value-type, 6.1.2-6.1.4 white space (text:s, text:tab, text:line-break).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/spreadsheet/cell.h"
#include "platform/spreadsheet/ods/sheet_depth.h"
#include "platform/spreadsheet/xml/xml_stream.h"

namespace zumt::spreadsheet::ods {

// The attributes of a cell's start tag that place it and decide its value,
// each nullptr when absent, found in one pass over the tag's attributes.
struct CellAttributes {
  const char* repeat = nullptr;         // table:number-columns-repeated
  const char* formula = nullptr;        // table:formula
  const char* valueType = nullptr;      // office:value-type
  const char* calcValueType = nullptr;  // calcext:value-type
  const char* value = nullptr;          // office:value
  const char* dateValue = nullptr;      // office:date-value
  const char* timeValue = nullptr;      // office:time-value
  const char* booleanValue = nullptr;   // office:boolean-value
  const char* stringValue = nullptr;    // office:string-value

  static CellAttributes Of(const XmlAttributes& attrs);
};

// Every reader of a sheet's cells decodes them here, so that a table and
// the sheet under recomputation read the same value from the same cell.
class CellContent {
 public:
  // `owner` ("table X", "sheet Y") names what holds the cell in the message
  // of a text beyond its limit.
  explicit CellContent(std::string owner) : owner_(std::move(owner)) {}

  // A new cell, from its start tag's attributes. With
  // `keepText` false the cell's text is only noted as present or not (for
  // a cell whose value is not wanted, whether it is used); with it, the text
  // may grow to `textRoom` bytes before SpreadsheetError (TooLarge), or,
  // with `refuseLonger` false, before the cell is noted as too long and its
  // text is no longer kept (for a reader that decides later).
  void Begin(const CellAttributes& attrs, bool keepText, std::size_t textRoom, bool refuseLonger = true);

  // An element inside the cell: false when it is no part of the cell's
  // value (an annotation, a drawing, a note), so that the caller passes
  // over its subtree; else the matching End follows.
  bool Start(Ns ns, std::string_view local, const XmlAttributes& attrs);
  void End() { --paraDepth_; }
  // Whether an element that Start took is open: the next end is its own,
  // not the cell's.
  bool Open() const { return paraDepth_ > 0; }
  void Text(std::string_view text);

  // The cell's value, once it has ended, as every table shows it (a formula
  // cell's stored result). Moves the text out: called once per cell.
  Cell Value();
  // After Value, for a formula cell: whether the file keeps a result for
  // it. The value attribute that its value type names must read as that
  // type (an error result is told by its calcext:value-type); a cell
  // without a value type keeps the text of its paragraphs (LibreOffice
  // stores an empty-text result as an empty paragraph and no type), and one
  // without either keeps nothing.
  bool HasResult() const { return hasResult_; }
  // After the reader of Value's cell is done with it: its text's buffer,
  // when the reader left it, for the next cell's text to grow in.
  void Recycle(std::string& text) {
    if (text.capacity() > text_.capacity()) text_.swap(text);
  }

  // Before Value: the bytes of the cell's paragraphs' text, or kTooLong
  // when it grew past the room (a cell begun with `refuseLonger` false).
  static constexpr std::size_t kTooLong = ~std::size_t{0};
  std::size_t TextBytes() const { return tooLong_ ? kTooLong : text_.size(); }

  // The refusal of a cell's text longer than the room it had, `owner`
  // naming what holds the cell.
  [[noreturn]] static void RefuseText(const std::string& owner);

 private:
  bool StartInParagraph(Ns ns, std::string_view local, const XmlAttributes& attrs);
  void Emit(char c);
  void EmitSpaces(std::uint64_t n);
  // Whether the cell's text, grown to `pending` bytes, still fits its room;
  // a text past it is refused, or noted and no longer kept.
  bool CheckText(std::size_t pending);

  const std::string owner_;
  bool keepText_ = false;
  std::size_t textRoom_ = 0;
  bool refuseLonger_ = true;
  bool tooLong_ = false;

  // office:value-type, as far as it decides the value.
  enum class Type : std::uint8_t { None, Number, Date, Time, Boolean, String, Other };
  static Type TypeOf(const char* valueType);

  bool hasFormula_ = false;
  bool calcError_ = false;
  bool calcType_ = false;  // has a calcext:value-type
  bool hasStringValue_ = false;
  bool hasResult_ = false;
  Type type_ = Type::None;
  std::string value_;  // office:value, date-value, time-value or boolean-value, as the type needs
  std::string stringValue_;

  // The text of the cell's paragraphs, white space collapsed as the format
  // prescribes.
  int paraCount_ = 0;
  int paraDepth_ = 0;  // elements open inside the cell, the current paragraph included
  bool atParaStart_ = false;
  bool prevSpace_ = false;
  bool textSeen_ = false;
  std::string text_;
};

}  // namespace zumt::spreadsheet::ods
