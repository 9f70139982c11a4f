// Interpreter: nodes to operands, references and implicit intersection, operators over values and arrays, calls.
#include "platform/evaluator/interpreter.h"

#include <algorithm>

#include "platform/evaluator/arguments.h"
#include "platform/evaluator/formula_check.h"
#include "platform/evaluator/functions.h"
#include "platform/evaluator/operators.h"

namespace zumt::evaluator {
namespace {

using formula::ErrorValue;
using formula::Node;
using formula::NodeKind;

Operand TooMany() { return Operand::Unknown("too many cells"); }

// The element an array gives at (row, column) when it is stretched to a
// larger shape: a single row or column repeats, beyond that is #N/A.
formula::Value Element(const Matrix& m, std::int32_t row, std::int32_t column) {
  const std::int32_t r = m.rows == 1 ? 0 : row;
  const std::int32_t c = m.columns == 1 ? 0 : column;
  if (r >= m.rows || c >= m.columns) return formula::Value::Err(ErrorValue::NA);
  return m.At(r, c);
}

// The extent of an operator's result over two arrays: a single row or
// column stretches to the other's, otherwise only the common part counts.
std::int32_t Extent(std::int32_t a, std::int32_t b) {
  if (a == 1) return b;
  if (b == 1) return a;
  return std::min(a, b);
}

}  // namespace

Interpreter::Interpreter(Engine& engine, const formula::Expression& formula, int sheet, std::int32_t row,
                         std::int32_t column, std::vector<std::uint32_t>& scratch)
    : engine_(engine), formula_(formula), sheet_(sheet), row_(row), column_(column), scratch_(scratch) {}

Operand Interpreter::Run(bool checked) {
  if (!checked) {
    if (auto why = WhyNotComputable(formula_, scratch_)) return Operand::Unknown(std::move(*why));
  }
  return ToValue(Eval(formula_.root));
}

Operand Interpreter::Eval(std::uint32_t node) {
  const Node& n = formula_.nodes[node];
  switch (n.kind) {
    case NodeKind::Number: return Operand::Number(n.number);
    case NodeKind::Text: return Operand::Text(n.text);
    case NodeKind::Boolean: return Operand::Boolean(n.number != 0.0);
    case NodeKind::Error: return Operand::Error(n.error);
    case NodeKind::MissingArg: return Operand::Of(formula::Value::Blank());
    case NodeKind::Cell:
    case NodeKind::Area: return EvalReference(n);
    case NodeKind::Name: return engine_.ResolveName(n.text, sheet_);
    case NodeKind::Unary: return EvalUnary(n);
    case NodeKind::Binary: return EvalBinaryChain(node);
    case NodeKind::Call: return EvalCall(n);
    case NodeKind::Uncomputable: return Operand::Unknown(n.text);
  }
  return Operand::Error(ErrorValue::Value);
}

Operand Interpreter::EvalReference(const Node& n) {
  std::optional<Operand> failure;
  const std::string& sheetName = n.kind == NodeKind::Cell ? n.cell.sheet : n.area.sheet;
  const int sheet = engine_.SheetNumber(sheetName, sheet_, failure);
  if (failure) return *failure;
  if (sheet < 0) return Operand::Error(ErrorValue::Ref);
  Area a{sheet, n.cell.row, n.cell.column, n.cell.row, n.cell.column};
  if (n.kind == NodeKind::Area)
    a = Area{sheet, std::min(n.area.firstRow, n.area.lastRow), std::min(n.area.firstColumn, n.area.lastColumn),
             std::max(n.area.firstRow, n.area.lastRow), std::max(n.area.firstColumn, n.area.lastColumn)};
  if (a.firstRow < 0 || a.firstColumn < 0) return Operand::Error(ErrorValue::Ref);
  return Operand::Reference(a);
}

Operand Interpreter::CellValue(int sheet, std::int32_t row, std::int32_t column) {
  const Engine::Read read = engine_.ReadCell(sheet, row, column);
  if (read.value == nullptr) return Operand::Unknown(*read.reason);
  return Operand::Of(*read.value);
}

Operand Interpreter::ToValue(Operand operand) {
  switch (operand.kind()) {
    case Operand::Kind::Value:
    case Operand::Kind::Unknown: return operand;
    case Operand::Kind::Array:
      if (operand.matrix().cells.empty()) return Operand::Error(ErrorValue::Value);
      return Operand::Of(std::move(operand.matrix().cells.front()));
    case Operand::Kind::Reference: break;
  }
  const Area& a = operand.area();
  if (a.IsCell()) return CellValue(a.sheet, a.firstRow, a.firstColumn);
  if (a.firstColumn == a.lastColumn && row_ >= a.firstRow && row_ <= a.lastRow)
    return CellValue(a.sheet, row_, a.firstColumn);
  if (a.firstRow == a.lastRow && column_ >= a.firstColumn && column_ <= a.lastColumn)
    return CellValue(a.sheet, a.firstRow, column_);
  return Operand::Error(ErrorValue::Value);
}

Operand Interpreter::ToMatrix(Operand operand) {
  if (operand.IsArray() || operand.IsUnknown()) return operand;
  if (operand.IsValue()) {
    Matrix m{1, 1, {}};
    m.cells.push_back(std::move(operand.value()));
    return Operand::ArrayOf(std::move(m));
  }
  const Area a = operand.area();
  if (a.Size() > kMaxArrayCells) return TooMany();
  Matrix m{static_cast<std::int32_t>(a.Rows()), static_cast<std::int32_t>(a.Columns()), {}};
  m.cells.resize(static_cast<std::size_t>(a.Size()));
  const std::string* unknown = nullptr;
  auto failure = engine_.Scan(a, [&](std::int32_t row, std::int32_t column, const Engine::Read& read) {
    if (read.value == nullptr) {
      unknown = read.reason;
      return false;
    }
    m.cells[static_cast<std::size_t>(row - a.firstRow) * static_cast<std::size_t>(m.columns) +
            static_cast<std::size_t>(column - a.firstColumn)] = *read.value;
    return true;
  });
  if (failure) return std::move(*failure);
  if (unknown != nullptr) return Operand::Unknown(*unknown);
  return Operand::ArrayOf(std::move(m));
}

bool Interpreter::IsMany(const Operand& o) const {
  return o.IsArray() || (o.IsReference() && !o.area().IsCell());
}

Operand Interpreter::EvalUnary(const Node& n) {
  Operand operand = Eval(formula_.operandList[n.firstOperand]);
  if (arrayDepth_ > 0 && IsMany(operand)) {
    Operand m = ToMatrix(std::move(operand));
    if (!m.IsArray()) return m;
    for (formula::Value& v : m.matrix().cells) v = ApplyUnary(n.op, v);
    return m;
  }
  Operand v = ToValue(std::move(operand));
  if (v.IsUnknown()) return v;
  return Operand::Of(ApplyUnary(n.op, v.value()));
}

// A left-leaning chain (A1+A2+A3...) is walked down its left side without
// recursion, then combined upward; only right operands recurse.
Operand Interpreter::EvalBinaryChain(std::uint32_t node) {
  const std::size_t base = scratch_.size();
  std::uint32_t leftmost = node;
  while (formula_.nodes[leftmost].kind == NodeKind::Binary) {
    scratch_.push_back(leftmost);
    leftmost = formula_.operandList[formula_.nodes[leftmost].firstOperand];
  }
  Operand result = Eval(leftmost);
  while (scratch_.size() > base) {
    const Node& n = formula_.nodes[scratch_.back()];
    scratch_.pop_back();
    // Both operands are always evaluated, as the office suite does; after an
    // unknown the right one only notes the cells it would need.
    Operand right = Eval(formula_.operandList[n.firstOperand + 1]);
    if (!result.IsUnknown()) result = Combine(n.op, std::move(result), std::move(right));
  }
  return result;
}

Operand Interpreter::Combine(formula::Operator op, Operand left, Operand right) {
  if (arrayDepth_ > 0 && (IsMany(left) || IsMany(right))) return CombineArrays(op, std::move(left), std::move(right));
  Operand a = ToValue(std::move(left));
  if (a.IsUnknown()) return a;
  Operand b = ToValue(std::move(right));
  if (b.IsUnknown()) return b;
  return Operand::Of(ApplyBinary(op, a.value(), b.value()));
}

Operand Interpreter::CombineArrays(formula::Operator op, Operand left, Operand right) {
  Operand a = ToMatrix(std::move(left));
  if (!a.IsArray()) return a;
  Operand b = ToMatrix(std::move(right));
  if (!b.IsArray()) return b;
  const Matrix& x = a.matrix();
  const Matrix& y = b.matrix();
  Matrix out{Extent(x.rows, y.rows), Extent(x.columns, y.columns), {}};
  if (std::int64_t{out.rows} * out.columns > kMaxArrayCells) return TooMany();
  out.cells.reserve(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.columns));
  for (std::int32_t r = 0; r < out.rows; ++r)
    for (std::int32_t c = 0; c < out.columns; ++c) out.cells.push_back(ApplyBinary(op, Element(x, r, c), Element(y, r, c)));
  return Operand::ArrayOf(std::move(out));
}

Operand Interpreter::EvalCall(const Node& n) {
  const FunctionSpec* spec = FindFunction(n.text);
  if (spec == nullptr) return Operand::Unknown("unsupported function " + n.text);
  if (arrayDepth_ > 0 && spec->elementwise) return EvalElementwise(*spec, n);
  Arguments arguments(*this, n);
  return spec->body(arguments);
}

// In an array context a function of single values is applied to each
// element of its array arguments; the result is an array of that shape.
Operand Interpreter::EvalElementwise(const FunctionSpec& spec, const Node& n) {
  std::vector<Operand> given(n.operandCount);
  std::int32_t rows = 0, columns = 0;
  for (std::uint32_t i = 0; i < n.operandCount; ++i) {
    given[i] = Eval(formula_.operandList[n.firstOperand + i]);
    if (!IsMany(given[i])) continue;
    given[i] = ToMatrix(std::move(given[i]));
    if (!given[i].IsArray()) return std::move(given[i]);
    rows = std::max(rows, given[i].matrix().rows);
    columns = std::max(columns, given[i].matrix().columns);
  }
  if (rows == 0) {
    Arguments arguments(*this, n, given.data());
    return spec.body(arguments);
  }
  if (std::int64_t{rows} * columns > kMaxArrayCells) return TooMany();
  Matrix out{rows, columns, {}};
  std::vector<Operand> element(n.operandCount);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      for (std::uint32_t i = 0; i < n.operandCount; ++i)
        element[i] = given[i].IsArray() ? Operand::Of(Element(given[i].matrix(), r, c)) : given[i];
      Arguments arguments(*this, n, element.data());
      Operand v = ToValue(spec.body(arguments));
      if (v.IsUnknown()) return v;
      out.cells.push_back(std::move(v.value()));
    }
  }
  return Operand::ArrayOf(std::move(out));
}

}  // namespace zumt::evaluator
