// SheetRecording: the used cells of a sheet as records of a few bytes in blocks, and their replay to a reader of the walk.
//
// A row record is a zero byte, its first row and its repeat. A cell record
// is a byte with the top bit set (its CellType; its value type present,
// formula present, result kept; whether it is the next column once), then
// its column and repeat unless it is that, its bytes of paragraph text, the
// value's number or text as its type has, and the formula's text (length,
// bytes, a NUL). A number is an integer twice over (zigzag) when it is one,
// else 1 and its 8 bytes. Counts are unsigned LEB128.
#include "platform/spreadsheet/ods/sheet_recording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zumt::spreadsheet::ods {

namespace {

constexpr std::size_t kBlock = std::size_t{64} << 10;
constexpr std::size_t kMaxNumber = 10;  // bytes of one LEB128 number, at most

constexpr unsigned char kCell = 0x80;
constexpr unsigned char kTypeMask = 0x07;  // CellType
constexpr unsigned char kTyped = 0x08;
constexpr unsigned char kFormula = 0x10;
constexpr unsigned char kResult = 0x20;
constexpr unsigned char kNext = 0x40;  // at the column after the last cell recorded in its row, once

bool HasNumber(CellType t) {
  return t == CellType::Number || t == CellType::Boolean || t == CellType::Error || t == CellType::Date;
}

// Each Put writes at `out` and returns the end of what it wrote.
char* PutNumber(char* out, std::uint64_t n) {
  while (n >= 0x80) {
    *out++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *out++ = static_cast<char>(n);
  return out;
}

// Whole numbers as most cells hold them take a byte or three, not eight.
constexpr double kWhole = 9007199254740992.0;  // 2^53: every integer up to it is exact

char* PutValue(char* out, double v) {
  if (v >= -kWhole && v <= kWhole && v == static_cast<double>(static_cast<std::int64_t>(v)) &&
      !(v == 0 && std::signbit(v))) {
    const auto i = static_cast<std::int64_t>(v);
    const std::uint64_t zigzag = (static_cast<std::uint64_t>(i) << 1) ^ static_cast<std::uint64_t>(i >> 63);
    return PutNumber(out, zigzag << 1);
  }
  *out++ = '\x01';
  std::memcpy(out, &v, sizeof v);
  return out + sizeof v;
}

// Appends what the Puts wrote in `record` up to `end`.
void Append(std::string& block, const char* record, const char* end) {
  block.append(record, static_cast<std::size_t>(end - record));
}

// Reads what PutNumber wrote (the recording's own bytes: no check needed).
std::uint64_t TakeNumber(const char*& p) {
  std::uint64_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    n |= std::uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) return n;
  }
}

double TakeValue(const char*& p) {
  const std::uint64_t n = TakeNumber(p);
  if (n & 1) {
    double v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  const std::uint64_t zigzag = n >> 1;
  return static_cast<double>(static_cast<std::int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1)));
}

}  // namespace

bool SheetRecording::StartRow(std::uint64_t first, std::uint64_t repeat) {
  row_ = first;
  rowRepeat_ = repeat;
  rowWritten_ = false;
  nextColumn_ = 0;
  return true;
}

TableWalk::Read SheetRecording::StartCell(std::uint64_t column, std::uint64_t repeat,
                                          const TableWalk::CellStart& start) {
  // A covered cell is passed over by every reader.
  if (start.covered) return TableWalk::Read::Skip;
  column_ = column;
  columnRepeat_ = repeat;
  typed_ = start.valueType != nullptr;
  hasFormula_ = start.formula != nullptr;
  if (hasFormula_) formula_.assign(start.formula);
  return TableWalk::Read::Keep;
}

void SheetRecording::EndCell(TableWalk::CellEnd& end) {
  const Cell& value = end.value;
  // A reader decides by a cell's value type or formula, or by its value.
  if (!typed_ && !hasFormula_ && value.type == CellType::Empty) return;
  const std::size_t size = 1 + 2 * kMaxNumber + 1 + 4 * kMaxNumber + 8 + value.text.size() +
                           (hasFormula_ ? formula_.size() + 1 : 0);
  // The fixed part of a record is put together here and appended at once.
  char record[1 + 4 * kMaxNumber + 1 + sizeof(double)];
  if (!rowWritten_) {
    if (!Reserve(1 + 2 * kMaxNumber)) return;
    record[0] = '\0';
    Append(blocks_.back(), record, PutNumber(PutNumber(record + 1, row_), rowRepeat_));
    rowWritten_ = true;
  }
  if (!Reserve(size)) return;
  std::string& block = blocks_.back();
  auto head = static_cast<unsigned char>(kCell | static_cast<unsigned char>(value.type));
  if (typed_) head |= kTyped;
  if (hasFormula_) head |= kFormula;
  if (end.hasResult) head |= kResult;
  const bool next = column_ == nextColumn_ && columnRepeat_ == 1;
  if (next) head |= kNext;
  char* p = record;
  *p++ = static_cast<char>(head);
  if (!next) p = PutNumber(PutNumber(p, column_), columnRepeat_);
  nextColumn_ = column_ + columnRepeat_;
  p = PutNumber(p, end.textBytes);
  if (HasNumber(value.type)) {
    p = PutValue(p, value.number);
  } else if (value.type == CellType::Text) {
    p = PutNumber(p, value.text.size());
  }
  Append(block, record, p);
  if (value.type == CellType::Text) block.append(value.text);
  if (hasFormula_) {
    Append(block, record, PutNumber(record, formula_.size()));
    block.append(formula_.c_str(), formula_.size() + 1);  // with its NUL
  }
}

bool SheetRecording::Grow(std::size_t size) {
  // An abandoned recording holds no blocks, so every record comes here.
  if (abandoned_) return false;
  const std::size_t room = std::max(kBlock, size);
  if (room > budget_ - std::min(bytes_, budget_)) {
    Abandon();
    return false;
  }
  bytes_ += room;
  blocks_.emplace_back().reserve(room);
  return true;
}

void SheetRecording::Finish() {
  if (blocks_.empty()) return;
  std::string& last = blocks_.back();
  bytes_ -= last.capacity();
  last.shrink_to_fit();
  bytes_ += last.capacity();
}

void SheetRecording::Abandon() {
  abandoned_ = true;
  blocks_.clear();
  blocks_.shrink_to_fit();
  bytes_ = 0;
}

void SheetRecording::Replay(TableWalk::Visitor& reader, const std::string& owner) && {
  bool inRow = false;  // a row the reader took is open
  bool skipRow = false;
  std::uint64_t nextColumn = 0;
  for (std::string& block : blocks_) {
    const char* p = block.data();
    const char* const end = p + block.size();
    while (p < end) {
      const auto head = static_cast<unsigned char>(*p++);
      if (!(head & kCell)) {
        const std::uint64_t first = TakeNumber(p);
        const std::uint64_t repeat = TakeNumber(p);
        if (inRow) {
          reader.EndRow();
          if (reader.Done()) {
            blocks_.clear();
            return;
          }
        }
        inRow = reader.StartRow(first, repeat);
        skipRow = !inRow;
        nextColumn = 0;
        continue;
      }
      const std::uint64_t column = (head & kNext) ? nextColumn : TakeNumber(p);
      const std::uint64_t repeat = (head & kNext) ? 1 : TakeNumber(p);
      nextColumn = column + repeat;
      TableWalk::CellEnd cell;
      cell.textBytes = static_cast<std::size_t>(TakeNumber(p));
      cell.hasResult = (head & kResult) != 0;
      cell.value.type = static_cast<CellType>(head & kTypeMask);
      if (HasNumber(cell.value.type)) cell.value.number = TakeValue(p);
      std::string_view text;
      if (cell.value.type == CellType::Text) {
        const auto size = static_cast<std::size_t>(TakeNumber(p));
        text = std::string_view(p, size);
        p += size;
      }
      const char* formula = nullptr;
      if (head & kFormula) {
        const auto size = static_cast<std::size_t>(TakeNumber(p));
        formula = p;
        p += size + 1;
      }
      if (skipRow) continue;
      const TableWalk::CellStart start{false, (head & kTyped) ? "" : nullptr, formula};
      const TableWalk::Read read = reader.StartCell(column, repeat, start);
      if (read == TableWalk::Read::Skip) continue;
      if (read != TableWalk::Read::Presence) {
        if (cell.textBytes > reader.TextRoom()) CellContent::RefuseText(owner);
        cell.value.text.assign(text);
      }
      reader.EndCell(cell);
    }
    // Told: its bytes go back before the reader takes more.
    std::string().swap(block);
  }
  blocks_.clear();
  if (inRow) reader.EndRow();
}

}  // namespace zumt::spreadsheet::ods
