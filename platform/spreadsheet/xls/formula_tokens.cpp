// Legacy formula tokens (MS-XLS 2.5.198 Parsed Expressions) read into a format-neutral expression tree.
#include "platform/spreadsheet/xls/formula_tokens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/formula/expression_draft.h"
#include "platform/spreadsheet/xls/records.h"
#include "platform/text/utf16.h"
#include "platform/spreadsheet/xls/formula_functions.h"

namespace zumt::spreadsheet::xls {
namespace {

using formula::ErrorValue;
using formula::Expression;
using formula::ExpressionDraft;
using formula::Node;
using formula::NodeKind;
using formula::Operator;

constexpr const char* kDamaged = "damaged formula";

// Token numbers (MS-XLS 2.5.198.25 Ptg; each token has a section of its
// own under its name, cited below by name). Bit 7 of the first byte is
// reserved. The operand tokens from 0x20 on carry a value class in bits 5-6
// (reference, value, array: 0x24, 0x44 and 0x64 are all PtgRef); they are
// listed by their reference-class number. The class is dropped: the tree has no place for
// it, and the functions decide how they take a range.
namespace ptg {
constexpr std::uint8_t kExp = 0x01, kTbl = 0x02, kAdd = 0x03, kNe = 0x0E, kIsect = 0x0F, kUnion = 0x10,
                       kRange = 0x11, kUplus = 0x12, kUminus = 0x13, kPercent = 0x14, kParen = 0x15,
                       kMissArg = 0x16, kStr = 0x17, kExtended = 0x18, kAttr = 0x19, kErr = 0x1C,
                       kBool = 0x1D, kInt = 0x1E, kNum = 0x1F;
constexpr std::uint8_t kArray = 0x20, kFunc = 0x21, kFuncVar = 0x22, kName = 0x23, kRef = 0x24, kArea = 0x25,
                       kMemArea = 0x26, kMemErr = 0x27, kMemNoMem = 0x28, kMemFunc = 0x29, kRefErr = 0x2A,
                       kAreaErr = 0x2B, kRefN = 0x2C, kAreaN = 0x2D, kMemAreaN = 0x2E, kMemNoMemN = 0x2F,
                       kSxName = 0x38, kNameX = 0x39, kRef3d = 0x3A, kArea3d = 0x3B, kRefErr3d = 0x3C,
                       kAreaErr3d = 0x3D;
}  // namespace ptg

// PtgAttr kinds (MS-XLS PtgAttrChoose, PtgAttrSum).
constexpr std::uint8_t kAttrChoose = 0x04, kAttrSum = 0x10;

// The binary operators in token order, PtgAdd (0x03) to PtgNe (0x0E)
// (MS-XLS PtgAdd, PtgSub, PtgMul, PtgDiv, PtgPower, PtgConcat, PtgLt,
// PtgLe, PtgEq, PtgGe, PtgGt, PtgNe).
constexpr Operator kBinary[] = {Operator::Add,          Operator::Subtract,  Operator::Multiply,
                                Operator::Divide,       Operator::Power,     Operator::Concat,
                                Operator::Less,         Operator::LessEqual, Operator::Equal,
                                Operator::GreaterEqual, Operator::Greater,   Operator::NotEqual};

std::optional<ErrorValue> ErrorFromCode(std::uint8_t code) {
  switch (code) {
    case 0x00:
      return ErrorValue::Null;
    case 0x07:
      return ErrorValue::Div0;
    case 0x0F:
      return ErrorValue::Value;
    case 0x17:
      return ErrorValue::Ref;
    case 0x1D:
      return ErrorValue::Name;
    case 0x24:
      return ErrorValue::Num;
    case 0x2A:
      return ErrorValue::NA;
    default:
      return std::nullopt;
  }
}

// A function called by name: upper case, without the prefixes that mark
// newer built-in functions in older formats ("_xlfn.IFERROR", "_xlfn._xlws.SORT").
std::string CalleeName(std::string_view name) {
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view prefix : {std::string_view("_xlfn."), std::string_view("_xlws.")}) {
      if (name.size() > prefix.size() &&
          std::equal(prefix.begin(), prefix.end(), name.begin(),
                     [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); })) {
        name.remove_prefix(prefix.size());
        stripped = true;
      }
    }
  }
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// One cell corner as stored: a coordinate or an offset, with its flags.
struct Loc {
  std::uint32_t row = 0, column = 0;
  bool rowRelative = false, columnRelative = false;
};

// BIFF8: row (16 bits), then column (14 bits) with colRelative (bit 14) and
// rowRelative (bit 15) (MS-XLS 2.5.198.109 RgceLoc, 2.5.198.111 RgceLocRel).
Loc Loc8(const std::uint8_t* row, const std::uint8_t* column) {
  const std::uint16_t c = Le16(column);
  return {Le16(row), c & 0x3FFFu, (c & 0x8000) != 0, (c & 0x4000) != 0};
}

// BIFF5/7: row (14 bits) with the two flags in its top bits, column (8 bits).
Loc Loc5(const std::uint8_t* row, std::uint8_t column) {
  const std::uint16_t r = Le16(row);
  return {r & 0x3FFFu, column, (r & 0x8000) != 0, (r & 0x4000) != 0};
}

// One operand on the parse stack.
struct Entry {
  std::uint32_t node = 0;
  std::uint32_t depth = 1;   // of the subtree
  std::int32_t callee = -1;  // a name a PtgFuncVar 255 may call: index into Parser::callees_
};

// What a token handler tells the loop.
enum class Step : std::uint8_t {
  Next,     // go on with the next token
  Damaged,  // the bytes are not a formula
  Stop,     // uncomputable for the reason in Parser::stop_, and the rest cannot be read
};

// The parse stack, kept per thread from one formula to the next so that a
// formula costs no allocation for it; a Parser empties it before use.
std::vector<Entry>& ScratchStack() {
  thread_local std::vector<Entry> stack;
  return stack;
}

class Parser {
 public:
  Parser(Bytes rgce, const FormulaSite& site, const FormulaTokenContext& context)
      : in_(rgce), site_(site), context_(context), biff8_(site.biff >= 8) {}

  FormulaTokens Run();

 private:
  // Reading: every field is checked against the bytes left before it is read.
  bool Have(std::size_t n) const { return in_.size() - pos_ >= n; }
  const std::uint8_t* Here() const { return in_.data() + pos_; }

  Step Token(std::uint8_t t);
  Step ClassedToken(std::uint8_t base);
  Step Operator2(Operator op);
  Step Operator1(Operator op);
  Step Constant(std::uint8_t t);
  Step Text();
  Step Attr();
  Step Function();
  Step FunctionVar();
  Step DefinedName();
  Step ExternalName();
  Step Reference(std::uint8_t base);
  Step Reference3d(std::uint8_t base);
  Step Memory(std::uint8_t base);

  bool Coordinate(std::uint32_t raw, bool relative, bool offset, int bits, std::int32_t at, std::int32_t max,
                  std::int32_t& out) const;
  bool Corner(const Loc& loc, bool offsets, std::int32_t& row, std::int32_t& column) const;
  bool MakeCell(const Loc& loc, bool offsets, Node& out) const;
  bool MakeArea(const Loc& first, const Loc& last, bool offsets, Node& out) const;

  Node& Push(NodeKind kind, std::int32_t callee = -1);
  Step PushError(ErrorValue e);
  Step PushUncomputable(std::string why, std::int32_t callee = -1);
  Step Apply(NodeKind kind, Operator op, std::string_view name, std::size_t count, std::size_t skip = 0);
  Step StopWith(std::string why);
  FormulaTokens Finish();

  Bytes in_;
  std::size_t pos_ = 0;
  const FormulaSite& site_;
  const FormulaTokenContext& context_;
  const bool biff8_;
  ExpressionDraft draft_;
  Expression& e_ = draft_.Get();
  std::vector<Entry>& stack_ = ScratchStack();
  std::vector<std::string> callees_;
  bool calledByName_ = false;  // a PtgFuncVar 255 left its name's node out of the tree
  bool anyUncomputable_ = false;  // an Uncomputable node was added
  std::string stop_;
};

// A reference that lies off the sheet reads as #REF!, an Error node with
// nothing else set.
void OffSheet(Node& n) {
  n = Node();
  n.kind = NodeKind::Error;
  n.error = ErrorValue::Ref;
}

FormulaTokens Uncomputable(std::string why) {
  FormulaTokens out;
  out.expression = Expression::Uncomputable(std::move(why));
  return out;
}

FormulaTokens Parser::Run() {
  // A NAME record may have no formula (a macro's name, a name whose
  // definition was removed); every other record has one.
  if (in_.empty())
    return Uncomputable(site_.record == FormulaRecord::Name ? "name without a formula" : kDamaged);
  // PtgExp, PtgTbl: the whole formula of a cell that shares a formula, is
  // part of an array formula or of a data table. Only a FORMULA record
  // holds them, and only as its first token.
  if (in_[0] == ptg::kExp || in_[0] == ptg::kTbl) {
    if (site_.record != FormulaRecord::Cell || in_.size() < 5) return Uncomputable(kDamaged);
    FormulaTokens out;
    out.kind = in_[0] == ptg::kExp ? FormulaTokens::Kind::SharedOrArray : FormulaTokens::Kind::DataTable;
    out.anchorRow = Le16(&in_[1]);
    out.anchorColumn = Le16(&in_[3]);
    return out;
  }
  // Most tokens take three bytes or more: room for the stack at once.
  stack_.clear();
  stack_.reserve(in_.size() / 3 + 1);
  while (pos_ < in_.size()) {
    const std::uint8_t t = in_[pos_++];
    const Step step = Token(t);
    if (step == Step::Damaged) return Uncomputable(kDamaged);
    if (step == Step::Stop) return Uncomputable(std::move(stop_));
  }
  if (stack_.size() != 1) return Uncomputable(kDamaged);
  return Finish();
}

Step Parser::Token(std::uint8_t t) {
  t &= 0x7F;  // bit 7 is reserved, to be ignored
  if (t >= 0x20) return ClassedToken(static_cast<std::uint8_t>((t & 0x1F) | 0x20));
  if (t >= ptg::kAdd && t <= ptg::kNe) return Operator2(kBinary[t - ptg::kAdd]);
  switch (t) {
    case ptg::kIsect:
    case ptg::kUnion:
    case ptg::kRange: {
      // PtgIsect, PtgUnion, PtgRange: "A1:B2 B1:C3", "(A1,B2)",
      // "A1:INDEX(...)": references built at run time, which the tree does
      // not hold.
      if (stack_.size() < 2) return Step::Damaged;
      stack_.pop_back();
      stack_.pop_back();
      return PushUncomputable(t == ptg::kIsect   ? "reference intersection operator"
                              : t == ptg::kUnion ? "reference union operator"
                                                 : "reference range operator");
    }
    case ptg::kUplus:
      return Operator1(Operator::Plus);  // PtgUplus
    case ptg::kUminus:
      return Operator1(Operator::Negate);  // PtgUminus
    case ptg::kPercent:
      return Operator1(Operator::Percent);  // PtgPercent
    case ptg::kParen:
      return Step::Next;   // PtgParen: how the formula was typed, no value of its own
    case ptg::kMissArg:  // PtgMissArg: an argument left empty
      Push(NodeKind::MissingArg);
      return Step::Next;
    case ptg::kStr:
      return Text();
    case ptg::kExtended:
      // PtgElf* and PtgSxName (0x18 and a second byte): label and pivot-table
      // formulas, never a cell's; their sizes vary, so the rest is unreadable.
      return StopWith("unsupported formula token");
    case ptg::kAttr:
      return Attr();
    case ptg::kErr:
    case ptg::kBool:
    case ptg::kInt:
    case ptg::kNum:
      return Constant(t);
    default:
      return Step::Damaged;  // PtgExp/PtgTbl past the start, tokens of older versions, unknown ones
  }
}

Step Parser::ClassedToken(std::uint8_t base) {
  switch (base) {
    case ptg::kArray:
      // PtgArray: the constant's values follow the tokens (rgcb); an
      // array the tree does not hold.
      if (!Have(7)) return Step::Damaged;
      pos_ += 7;
      return PushUncomputable("array constant");
    case ptg::kFunc:
      return Function();
    case ptg::kFuncVar:
      return FunctionVar();
    case ptg::kName:
      return DefinedName();
    case ptg::kNameX:
      return ExternalName();
    case ptg::kRef:
    case ptg::kArea:
    case ptg::kRefErr:
    case ptg::kAreaErr:
    case ptg::kRefN:
    case ptg::kAreaN:
      return Reference(base);
    case ptg::kRef3d:
    case ptg::kArea3d:
    case ptg::kRefErr3d:
    case ptg::kAreaErr3d:
      return Reference3d(base);
    case ptg::kMemArea:
    case ptg::kMemErr:
    case ptg::kMemNoMem:
    case ptg::kMemFunc:
    case ptg::kMemAreaN:
    case ptg::kMemNoMemN:
      return Memory(base);
    case ptg::kSxName:
      return StopWith("unsupported formula token");
    default:
      return Step::Damaged;
  }
}

// The operands are taken as the tokens stand, whatever precedence the
// formula's text had: the tokens are the formula. (LibreOffice's own .xls
// export writes `A1&A2="x"` as A1 A2 "x" = &, which reads as A1&(A2="x");
// LibreOffice reads its file back as it meant it, every other reader, this
// one included, as stored.)
Step Parser::Operator2(Operator op) { return Apply(NodeKind::Binary, op, {}, 2); }

Step Parser::Operator1(Operator op) { return Apply(NodeKind::Unary, op, {}, 1); }

// PtgErr, PtgBool, PtgInt, PtgNum.
Step Parser::Constant(std::uint8_t t) {
  static constexpr std::size_t kSize[] = {1, 1, 2, 8};  // by t - PtgErr
  const std::size_t size = kSize[t - ptg::kErr];
  if (!Have(size)) return Step::Damaged;
  const std::uint8_t* p = Here();
  pos_ += size;
  switch (t) {
    case ptg::kErr: {
      const std::optional<ErrorValue> e = ErrorFromCode(p[0]);
      if (!e) return PushUncomputable("unknown error value");
      return PushError(*e);
    }
    case ptg::kBool:
      Push(NodeKind::Boolean).number = p[0] != 0 ? 1.0 : 0.0;
      return Step::Next;
    case ptg::kInt:
      Push(NodeKind::Number).number = Le16(p);
      return Step::Next;
    default: {
      const double number = F64(p);
      if (!std::isfinite(number)) return Step::Damaged;  // no spreadsheet value is NaN or infinite
      Push(NodeKind::Number).number = number;
      return Step::Next;
    }
  }
}

// PtgStr: BIFF8 a ShortXLUnicodeString (count, flags, then
// 8-bit Latin-1 or UTF-16LE characters); BIFF5/7 a count and code-page bytes.
Step Parser::Text() {
  if (biff8_) {
    if (!Have(2)) return Step::Damaged;
    const std::size_t count = in_[pos_];
    const bool wide = in_[pos_ + 1] & 0x01;
    const std::size_t bytes = wide ? 2 * count : count;
    pos_ += 2;
    if (!Have(bytes)) return Step::Damaged;
    std::string& text = Push(NodeKind::Text).text;
    if (wide) {
      text::Utf16Decoder decoder;
      decoder.Append(text, Here(), count);
      decoder.Finish(text);
    } else {
      AppendLatin1(text, Here(), count);
    }
    pos_ += bytes;
  } else {
    if (!Have(1)) return Step::Damaged;
    const std::size_t count = in_[pos_++];
    if (!Have(count)) return Step::Damaged;
    Push(NodeKind::Text).text = context_.DecodeCodePage(Bytes(Here(), count));
    pos_ += count;
  }
  return Step::Next;
}

// PtgAttrSemi to PtgAttrSum: the kind byte and two bytes of data. Most are
// hints for a program that evaluates the tokens in place: tAttrIf and
// tAttrGoto (and tAttrSkip, an old name for it) jump over the branch not
// taken, tAttrSemi marks a volatile formula, tAttrSpace keeps the typed
// spaces, tAttrBaxcel an assignment. Read in order, the branches simply
// stand as the function's arguments, so they are no-ops here. tAttrChoose
// carries a jump table of (count + 1) offsets after its data, skipped;
// tAttrSum is SUM of the one operand before it.
Step Parser::Attr() {
  if (!Have(3)) return Step::Damaged;
  const std::uint8_t kind = in_[pos_];
  const std::size_t data = Le16(Here() + 1);
  pos_ += 3;
  if (kind & kAttrChoose) {
    const std::size_t table = 2 * (data + 1);
    if (!Have(table)) return Step::Damaged;
    pos_ += table;
  }
  if (kind & kAttrSum) return Apply(NodeKind::Call, Operator::Plus, "SUM", 1);
  return Step::Next;
}

// PtgFunc (2.5.198.62): a built-in function of a fixed argument count,
// known from its number alone.
Step Parser::Function() {
  if (!Have(2)) return Step::Damaged;
  const std::uint16_t number = Le16(Here());
  pos_ += 2;
  const BuiltinFunction* f = FindBuiltinFunction(number);
  if (f == nullptr) return StopWith("unknown function FUNC#" + std::to_string(number));
  if (f->fixedArgs < 0) return Step::Damaged;  // its argument count is not fixed: it must be a PtgFuncVar
  return Apply(NodeKind::Call, Operator::Plus, f->name, static_cast<std::size_t>(f->fixedArgs));
}

// PtgFuncVar: argument count (7 bits; bit 7 asks the user,
// ignored), then the function number (15 bits) and fCeFunc (bit 15: a macro
// command, not a function). Number 255 calls a function by name: the first
// argument is the PtgName or PtgNameX of that name (an add-in function, a
// macro, or a function newer than the format written as "_xlfn.NAME").
// An unknown number becomes a call of "FUNC#<n>", which the evaluator
// reports as a function it does not know.
Step Parser::FunctionVar() {
  if (!Have(3)) return Step::Damaged;
  const std::size_t count = in_[pos_] & 0x7F;
  const std::uint16_t tab = Le16(Here() + 1);
  pos_ += 3;
  if (stack_.size() < count) return Step::Damaged;
  if (tab & 0x8000) {
    stack_.resize(stack_.size() - count);
    return PushUncomputable("macro command");
  }
  const std::uint16_t number = tab & 0x7FFF;
  if (number != 255) {
    const BuiltinFunction* f = FindBuiltinFunction(number);
    if (f != nullptr) return Apply(NodeKind::Call, Operator::Plus, f->name, count);
    return Apply(NodeKind::Call, Operator::Plus, "FUNC#" + std::to_string(number), count);
  }
  if (count == 0) return Step::Damaged;
  const Entry& callee = stack_[stack_.size() - count];
  if (callee.callee < 0) return Step::Damaged;  // not a name: nothing says what to call
  const std::string name = CalleeName(callees_[static_cast<std::size_t>(callee.callee)]);
  if (name.empty()) return StopWith("call of an unknown name");
  calledByName_ = true;
  return Apply(NodeKind::Call, Operator::Plus, name, count - 1, 1);
}

// PtgName (2.5.198.76): the 1-based index of a NAME record; BIFF8 4 bytes,
// BIFF5/7 2 bytes and 12 unused.
Step Parser::DefinedName() {
  const std::size_t size = biff8_ ? 4 : 14;
  if (!Have(size)) return Step::Damaged;
  const std::uint32_t index = biff8_ ? Le32(Here()) : Le16(Here());
  pos_ += size;
  const std::optional<std::string> name = context_.DefinedName(index);
  callees_.push_back(name ? *name : std::string());
  const auto callee = static_cast<std::int32_t>(callees_.size() - 1);
  if (!name || name->empty()) return PushUncomputable("unknown name", callee);
  Push(NodeKind::Name, callee).text = *name;
  return Step::Next;
}

// PtgNameX: BIFF8 an XTI index and a 4-byte name index;
// BIFF5/7 a signed EXTERNSHEET index, 8 unused bytes, a 2-byte name index
// and 12 unused.
Step Parser::ExternalName() {
  const std::size_t size = biff8_ ? 6 : 24;
  if (!Have(size)) return Step::Damaged;
  const std::uint8_t* p = Here();
  pos_ += size;
  const std::int32_t sheetRef = biff8_ ? Le16(p) : static_cast<std::int16_t>(Le16(p));
  const std::uint32_t index = biff8_ ? Le32(p + 2) : Le16(p + 10);
  const ExternalNameTarget target = context_.ExternalName(sheetRef, index);
  callees_.push_back(target.name);
  const auto callee = static_cast<std::int32_t>(callees_.size() - 1);
  switch (target.kind) {
    case ExternalNameTarget::Kind::Defined: {
      if (target.name.empty()) return PushUncomputable("unknown name", callee);
      Push(NodeKind::Name, callee).text = target.name;
      return Step::Next;
    }
    case ExternalNameTarget::Kind::Function:
      return PushUncomputable("function name used as a value", callee);
    case ExternalNameTarget::Kind::External:
      return PushUncomputable("external reference", callee);
    case ExternalNameTarget::Kind::Unknown:
      break;
  }
  callees_.back().clear();
  return PushUncomputable("unknown name", callee);
}

// PtgRef, PtgArea, PtgRefErr, PtgAreaErr, PtgRefN, PtgAreaN: a cell or an
// area of the formula's own sheet.
// BIFF8 2-byte rows and columns (4 or 8 bytes), BIFF5/7 2-byte rows and
// 1-byte columns (3 or 6 bytes). The N forms, in shared formulas, hold
// offsets from the cell the formula is used at where they are relative;
// the Err forms a reference that was deleted: #REF!.
Step Parser::Reference(std::uint8_t base) {
  const bool area = base == ptg::kArea || base == ptg::kAreaErr || base == ptg::kAreaN;
  const std::size_t size = biff8_ ? (area ? 8 : 4) : (area ? 6 : 3);
  if (!Have(size)) return Step::Damaged;
  const std::uint8_t* p = Here();
  pos_ += size;
  if (base == ptg::kRefErr || base == ptg::kAreaErr) return PushError(ErrorValue::Ref);
  const bool offsets = base == ptg::kRefN || base == ptg::kAreaN;
  Node& n = Push(area ? NodeKind::Area : NodeKind::Cell);
  bool ok;
  if (!area) {
    ok = MakeCell(biff8_ ? Loc8(p, p + 2) : Loc5(p, p[2]), offsets, n);
  } else if (biff8_) {
    ok = MakeArea(Loc8(p, p + 4), Loc8(p + 2, p + 6), offsets, n);
  } else {
    ok = MakeArea(Loc5(p, p[4]), Loc5(p + 2, p[5]), offsets, n);
  }
  if (!ok) OffSheet(n);
  return Step::Next;
}

// PtgRef3d (2.5.198.85), PtgArea3d, PtgRefErr3d, PtgAreaErr3d: a cell
// or an area on a named sheet. BIFF8: an XTI index, then the cell or area
// as in PtgRef/PtgArea. BIFF5/7: a signed EXTERNSHEET index, 8 unused
// bytes, the first and last sheet, then the cell or area. In a NAME
// record their relative parts are offsets (2.5.198.85: RgceLocRel).
Step Parser::Reference3d(std::uint8_t base) {
  const bool area = base == ptg::kArea3d || base == ptg::kAreaErr3d;
  const std::size_t head = biff8_ ? 2 : 14;
  const std::size_t size = head + (biff8_ ? (area ? 8 : 4) : (area ? 6 : 3));
  if (!Have(size)) return Step::Damaged;
  const std::uint8_t* p = Here();
  pos_ += size;
  if (base == ptg::kRefErr3d || base == ptg::kAreaErr3d) return PushError(ErrorValue::Ref);
  SheetTarget sheet = biff8_ ? context_.XtiSheet(Le16(p))
                             : context_.Biff5Sheets(static_cast<std::int16_t>(Le16(p)),
                                                    static_cast<std::int16_t>(Le16(p + 10)),
                                                    static_cast<std::int16_t>(Le16(p + 12)));
  switch (sheet.kind) {
    case SheetTarget::Kind::Sheet:
      break;
    case SheetTarget::Kind::Deleted:
      return PushError(ErrorValue::Ref);
    case SheetTarget::Kind::SeveralSheets:
      return PushUncomputable("reference to several sheets");
    case SheetTarget::Kind::External:
      return PushUncomputable("external reference");
    case SheetTarget::Kind::Unknown:
      return Step::Damaged;
  }
  const bool offsets = site_.record == FormulaRecord::Name;
  const std::uint8_t* q = p + head;
  Node& n = Push(area ? NodeKind::Area : NodeKind::Cell);
  bool ok;
  if (!area) {
    ok = MakeCell(biff8_ ? Loc8(q, q + 2) : Loc5(q, q[2]), offsets, n);
    n.cell.sheet = std::move(sheet.name);
  } else {
    ok = biff8_ ? MakeArea(Loc8(q, q + 4), Loc8(q + 2, q + 6), offsets, n)
                : MakeArea(Loc5(q, q[4]), Loc5(q + 2, q[5]), offsets, n);
    n.area.sheet = std::move(sheet.name);
  }
  if (!ok) OffSheet(n);
  return Step::Next;
}

// PtgMemArea, PtgMemErr, PtgMemNoMem (4 unused bytes, or an error code and
// 3 unused, then a length), PtgMemFunc and the N forms (a length)
// a precomputed reference, whose rectangles lie after the
// tokens, put before the tokens that compute it (the length's worth). The
// subexpression that follows is the formula; the token itself is a no-op.
Step Parser::Memory(std::uint8_t base) {
  const bool withHead = base == ptg::kMemArea || base == ptg::kMemErr || base == ptg::kMemNoMem;
  const std::size_t size = withHead ? 6 : 2;
  if (!Have(size)) return Step::Damaged;
  const std::size_t length = Le16(Here() + size - 2);
  pos_ += size;
  if (!Have(length)) return Step::Damaged;
  return Step::Next;
}

// A row or column of a reference. A relative part read as an offset (the
// N tokens; 3-D references in names) is added to the site's row or column
// as a signed number of `bits` bits and wraps around the sheet's edge;
// any other is a coordinate, which must lie on the sheet.
bool Parser::Coordinate(std::uint32_t raw, bool relative, bool offset, int bits, std::int32_t at,
                        std::int32_t max, std::int32_t& out) const {
  if (max < 0) return false;
  if (relative && offset) {
    const std::uint32_t mask = (1u << bits) - 1;
    const std::uint32_t sign = 1u << (bits - 1);
    const std::int64_t delta = static_cast<std::int64_t>((raw & mask) ^ sign) - sign;
    const std::int64_t span = static_cast<std::int64_t>(max) + 1;
    out = static_cast<std::int32_t>((((at + delta) % span) + span) % span);
    return true;
  }
  if (raw > static_cast<std::uint32_t>(max)) return false;
  out = static_cast<std::int32_t>(raw);
  return true;
}

// Rows are 16-bit offsets in BIFF8 and 14-bit in BIFF5/7; columns 8-bit in
// both (BIFF8 stores 14 bits, of which 256 columns use the low 8).
bool Parser::Corner(const Loc& loc, bool offsets, std::int32_t& row, std::int32_t& column) const {
  return Coordinate(loc.row, loc.rowRelative, offsets, biff8_ ? 16 : 14, site_.row, site_.maxRow, row) &&
         Coordinate(loc.column, loc.columnRelative, offsets, 8, site_.column, site_.maxColumn, column);
}

// MakeCell and MakeArea fill the reference of a node of that kind.
bool Parser::MakeCell(const Loc& loc, bool offsets, Node& out) const {
  formula::CellRef& c = out.cell;
  c.rowAbsolute = !loc.rowRelative;
  c.columnAbsolute = !loc.columnRelative;
  return Corner(loc, offsets, c.row, c.column);
}

bool Parser::MakeArea(const Loc& first, const Loc& last, bool offsets, Node& out) const {
  formula::AreaRef& r = out.area;
  if (!Corner(first, offsets, r.firstRow, r.firstColumn) || !Corner(last, offsets, r.lastRow, r.lastColumn))
    return false;
  r.firstRowAbsolute = !first.rowRelative;
  r.lastRowAbsolute = !last.rowRelative;
  if (r.firstRow > r.lastRow) {
    std::swap(r.firstRow, r.lastRow);
    std::swap(r.firstRowAbsolute, r.lastRowAbsolute);
  }
  r.firstColumnAbsolute = !first.columnRelative;
  r.lastColumnAbsolute = !last.columnRelative;
  if (r.firstColumn > r.lastColumn) {
    std::swap(r.firstColumn, r.lastColumn);
    std::swap(r.firstColumnAbsolute, r.lastColumnAbsolute);
  }
  return true;
}

// Adds an operand node of `kind`, built in place, for the caller to fill.
Node& Parser::Push(NodeKind kind, std::int32_t callee) {
  const auto index = static_cast<std::uint32_t>(e_.nodes.size());
  Node& n = e_.nodes.emplace_back();
  n.kind = kind;
  stack_.push_back({index, 1, callee});
  return n;
}

Step Parser::PushError(ErrorValue e) {
  Push(NodeKind::Error).error = e;
  return Step::Next;
}

// An operand the tree cannot express: its reason stands for the whole
// formula if the node ends up in the tree (a name consumed as the callee
// of a PtgFuncVar 255 does not).
Step Parser::PushUncomputable(std::string why, std::int32_t callee) {
  Push(NodeKind::Uncomputable, callee).text = std::move(why);
  anyUncomputable_ = true;
  return Step::Next;
}

// A node of `kind` (a Call's `name`, an operator's `op`) over the top
// `count` operands of the stack, after dropping the `skip` operands below
// them; the operands go straight from the stack to the operand list.
Step Parser::Apply(NodeKind kind, Operator op, std::string_view name, std::size_t count, std::size_t skip) {
  if (stack_.size() < count + skip) return Step::Damaged;
  const std::size_t from = stack_.size() - count;
  const auto first = static_cast<std::uint32_t>(e_.operandList.size());
  std::uint32_t depth = 0;
  for (std::size_t i = from; i < stack_.size(); ++i) {
    e_.operandList.push_back(stack_[i].node);
    depth = std::max(depth, stack_[i].depth);
  }
  stack_.resize(from - skip);
  if (depth + 1 > static_cast<std::uint32_t>(formula::kMaxNesting))
    return StopWith("formula nested too deeply");
  const auto index = static_cast<std::uint32_t>(e_.nodes.size());
  Node& n = e_.nodes.emplace_back();
  n.kind = kind;
  n.op = op;
  n.text = name;
  n.firstOperand = first;
  n.operandCount = static_cast<std::uint32_t>(count);
  stack_.push_back({index, depth + 1, -1});
  return Step::Next;
}

Step Parser::StopWith(std::string why) {
  stop_ = std::move(why);
  return Step::Stop;
}

// The tree under the one operand left. Operands always come before the
// node that takes them, so one backward pass marks what the root reaches;
// the first Uncomputable it reaches makes the formula uncomputable, and
// nodes it does not reach (names called by PtgFuncVar 255) are dropped.
FormulaTokens Parser::Finish() {
  e_.root = stack_.back().node;
  FormulaTokens out;
  // Without an Uncomputable node or a dropped callee, every node is part of
  // the tree: nothing to mark.
  if (!anyUncomputable_ && !calledByName_) {
    out.expression = draft_.Finish();
    return out;
  }
  std::vector<char> reached(e_.nodes.size(), 0);
  reached[e_.root] = 1;
  for (std::size_t i = e_.nodes.size(); i-- > 0;) {
    if (!reached[i]) continue;
    const Node& n = e_.nodes[i];
    for (std::uint32_t k = 0; k < n.operandCount; ++k) reached[e_.operandList[n.firstOperand + k]] = 1;
  }
  for (std::size_t i = 0; i < e_.nodes.size(); ++i) {
    if (reached[i] && e_.nodes[i].kind == NodeKind::Uncomputable)
      return Uncomputable(std::move(e_.nodes[i].text));
  }
  if (!calledByName_) {
    out.expression = draft_.Finish();
    return out;
  }
  std::vector<std::uint32_t> index(e_.nodes.size(), 0);
  std::vector<std::uint32_t> operands;
  for (std::size_t i = 0; i < e_.nodes.size(); ++i) {
    if (!reached[i]) continue;
    Node n = std::move(e_.nodes[i]);
    operands.clear();
    for (std::uint32_t k = 0; k < n.operandCount; ++k)
      operands.push_back(index[e_.operandList[n.firstOperand + k]]);
    index[i] = out.expression.AddWithOperands(std::move(n), operands);
  }
  out.expression.root = index[e_.root];
  return out;
}

}  // namespace

FormulaTokens ParseFormulaTokens(std::span<const std::uint8_t> rgce, const FormulaSite& site,
                                 const FormulaTokenContext& context) {
  return Parser(rgce, site, context).Run();
}

}  // namespace zumt::spreadsheet::xls
