// CellContent: a cell's office attributes and paragraphs turned into the value every reader of the sheet sees.
#include "platform/spreadsheet/ods/cell_content.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/spreadsheet/error_values.h"
#include "platform/spreadsheet/ods/values.h"
#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet::ods {

namespace {

bool IsSpace(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// The first byte from `p` on that is a blank or a control byte (below
// 0x21), or `end`; eight bytes at a time while they last. Eight bytes less
// 0x21 each set a byte's top bit where the byte was below 0x21 (bytes of
// 0x80 and above masked out); a borrow only sets bits above the first such
// byte, so the lowest bit set finds it (bytes read in little-endian order).
const char* NextLowByte(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  for (; end - p >= 8; p += 8) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
    const std::uint64_t low = (x - kOnes * 0x21) & ~x & (kOnes * 0x80);
    if (low != 0) return p + std::countr_zero(low) / 8;
  }
  while (p != end && static_cast<unsigned char>(*p) > ' ') ++p;
  return p;
}

}  // namespace

CellContent::Type CellContent::TypeOf(const char* valueType) {
  if (!valueType) return Type::None;
  static constexpr std::pair<std::string_view, Type> kTypes[] = {
      {"float", Type::Number}, {"string", Type::String}, {"percentage", Type::Number}, {"currency", Type::Number},
      {"date", Type::Date},    {"time", Type::Time},     {"boolean", Type::Boolean}};
  const std::string_view t(valueType);
  for (const auto& [name, type] : kTypes)
    if (t == name) return type;
  return Type::Other;
}

CellAttributes CellAttributes::Of(const XmlAttributes& attrs) {
  CellAttributes a;
  for (const XmlAttribute& attr : attrs) {
    const std::string_view local = attr.name.local;
    const Ns ns = NamespaceOf(attr.name.ns);
    if (ns == Ns::Table) {
      if (local == "number-columns-repeated") a.repeat = attr.value;
      else if (local == "formula") a.formula = attr.value;
    } else if (ns == Ns::Office) {
      if (local == "value-type") a.valueType = attr.value;
      else if (local == "value") a.value = attr.value;
      else if (local == "date-value") a.dateValue = attr.value;
      else if (local == "time-value") a.timeValue = attr.value;
      else if (local == "boolean-value") a.booleanValue = attr.value;
      else if (local == "string-value") a.stringValue = attr.value;
    } else if (local == "value-type" && attr.name.ns == kCalcextNs) {
      a.calcValueType = attr.value;
    }
  }
  return a;
}

void CellContent::Begin(const CellAttributes& attrs, bool keepText, std::size_t textRoom, bool refuseLonger) {
  keepText_ = keepText;
  textRoom_ = textRoom;
  refuseLonger_ = refuseLonger;
  tooLong_ = false;
  hasFormula_ = attrs.formula != nullptr;
  type_ = TypeOf(attrs.valueType);
  const char* calc = attrs.calcValueType;
  calcError_ = calc && std::string_view(calc) == "error";
  calcType_ = calc != nullptr;
  const char* value = type_ == Type::Date      ? attrs.dateValue
                      : type_ == Type::Time    ? attrs.timeValue
                      : type_ == Type::Boolean ? attrs.booleanValue
                                               : attrs.value;
  value_.assign(value ? value : "");
  const char* str = attrs.stringValue;
  hasStringValue_ = str != nullptr;
  if (str) {
    stringValue_.assign(str);
  } else {
    stringValue_.clear();
  }
  hasResult_ = false;
  paraCount_ = 0;
  paraDepth_ = 0;
  textSeen_ = false;
  text_.clear();
}

bool CellContent::Start(Ns ns, std::string_view local, const XmlAttributes& attrs) {
  if (paraDepth_ > 0) return StartInParagraph(ns, local, attrs);
  // A cell's value is its office attributes and its paragraphs; its
  // annotation, its drawings and anything else are not part of it.
  if (ns != Ns::Text || (local != "p" && local != "h")) return false;
  if (paraCount_++ > 0 && keepText_ && CheckText(text_.size() + 1)) {
    text_.push_back('\n');  // paragraphs are lines
  }
  paraDepth_ = 1;
  atParaStart_ = true;
  prevSpace_ = false;
  return true;
}

bool CellContent::StartInParagraph(Ns ns, std::string_view local, const XmlAttributes& attrs) {
  if (ns != Ns::Text || local == "note" || local == "ruby-text" || local == "tracked-changes") {
    return false;  // notes, annotations, drawings: not the cell's text
  }
  ++paraDepth_;
  if (local == "s") {
    // text:s stands for text:c blanks that white-space collapsing keeps.
    EmitSpaces(ParseCount(attrs.Get("c", kTextNs), 1));
  } else if (local == "tab") {
    Emit('\t');
  } else if (local == "line-break") {
    Emit('\n');
  }
  // Spans, links, fields: their text is the paragraph's.
  return true;
}

void CellContent::Emit(char c) {
  textSeen_ = true;
  atParaStart_ = false;
  prevSpace_ = false;
  if (keepText_ && CheckText(text_.size() + 1)) text_.push_back(c);
}

void CellContent::EmitSpaces(std::uint64_t n) {
  if (n == 0) return;
  textSeen_ = true;
  atParaStart_ = false;
  prevSpace_ = false;
  if (keepText_ && CheckText(text_.size() + std::min<std::uint64_t>(n, textRoom_ + 1)))
    text_.append(static_cast<std::size_t>(n), ' ');
}

void CellContent::Text(std::string_view s) {
  if (paraDepth_ == 0) return;
  // A paragraph's white space collapses: tabs and line ends are blanks, a
  // blank after a blank or at the paragraph's start is dropped. The bytes
  // kept as they are go in by runs, a run ending only where a byte is
  // dropped or changed.
  const char* const begin = s.data();
  const char* const end = begin + s.size();
  const char* run = begin;
  const std::size_t before = text_.size();
  bool atStart = atParaStart_;
  bool space = prevSpace_;
  for (const char* p = begin; p != end; ++p) {
    // The bytes up to the next blank are kept as they are.
    if (const char* low = NextLowByte(p, end); low != p) {
      atStart = false;
      space = false;
      p = low;
      if (p == end) break;
    }
    if (!IsSpace(*p)) {
      atStart = false;
      space = false;
      continue;
    }
    if (atStart || space || *p != ' ') {
      if (keepText_) text_.append(run, static_cast<std::size_t>(p - run));
      run = p + 1;
      if (atStart || space) continue;
      if (keepText_) text_.push_back(' ');
    }
    space = true;
  }
  if (keepText_) text_.append(run, static_cast<std::size_t>(end - run));
  // Only a byte kept ends the paragraph's start, and any byte kept is text.
  if (!atStart) textSeen_ = true;
  atParaStart_ = atStart;
  prevSpace_ = space;
  if (text_.size() != before) CheckText(text_.size());
}

Cell CellContent::Value() {
  auto text = [this]() { return Cell{CellType::Text, 0.0, std::move(text_)}; };
  hasResult_ = true;
  // A formula that ends in an error: LibreOffice stores the error's text as
  // the cell's string and marks the cell as an error in its own attribute.
  if (calcError_) {
    const int code = ErrorValueCode(TrimXmlSpace(text_)).value_or(0x0F);  // unknown: #VALUE!
    return {CellType::Error, static_cast<double>(code), {}};
  }
  switch (type_) {
    case Type::Number:
      if (const auto v = ParseNumber(value_)) return Cell::MakeNumber(*v);
      break;
    case Type::Date:
      if (const auto v = ParseDate(value_)) return {CellType::Date, *v, {}};
      break;
    case Type::Time:
      if (const auto v = ParseDuration(value_)) return {CellType::Date, *v, {}};
      break;
    case Type::Boolean:
      if (const auto v = ParseBoolean(value_)) return {CellType::Boolean, *v ? 1.0 : 0.0, {}};
      break;
    case Type::String: {
      Cell result = hasStringValue_ ? Cell::MakeText(std::move(stringValue_)) : text();
      // Without LibreOffice's own value type (Gnumeric writes none), an
      // error result is stored as its text; LibreOffice reads such a text
      // back as the error, and so do we.
      if (hasFormula_ && !calcType_) {
        if (const auto code = ErrorValueCode(result.text)) return {CellType::Error, static_cast<double>(*code), {}};
      }
      return result;
    }
    case Type::None:
    case Type::Other:
      if (hasFormula_) {
        hasResult_ = paraCount_ > 0;
        return text();  // a formula whose result has no type: the text it shows, empty if none
      }
      break;
  }
  // No value type, or a value that does not read as its type: the text the
  // cell shows, if any, so that nothing it holds is lost.
  hasResult_ = false;
  return textSeen_ ? text() : Cell{};
}

bool CellContent::CheckText(std::size_t pending) {
  if (pending <= textRoom_) return true;
  if (refuseLonger_) RefuseText(owner_);
  // Noted: the value is then what a reader that only notes the text sees.
  tooLong_ = true;
  keepText_ = false;
  text_.clear();
  return false;
}

void CellContent::RefuseText(const std::string& owner) {
  throw SpreadsheetError(ErrorKind::TooLarge, owner + " holds too much text for the size of the workbook");
}

}  // namespace zumt::spreadsheet::ods
