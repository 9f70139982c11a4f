// Expression: a formula of any workbook format as one format-neutral tree, what the evaluator computes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zumt::formula {

// The error values of spreadsheet programs; the numbers are the codes the
// legacy format stores (and the readers keep in a Cell's `number`).
enum class ErrorValue : std::uint8_t {
  Null = 0x00,   // #NULL!
  Div0 = 0x07,   // #DIV/0!
  Value = 0x0F,  // #VALUE!
  Ref = 0x17,    // #REF!
  Name = 0x1D,   // #NAME?
  Num = 0x24,    // #NUM!
  NA = 0x2A,     // #N/A
};

// One cell position, 0-based. `sheet` is the sheet's name as the workbook
// spells it; empty means the sheet that holds the formula. The absolute
// flags ($A$1) matter only when a shared formula is moved to another cell.
struct CellRef {
  std::string sheet;
  std::int32_t row = 0;
  std::int32_t column = 0;
  bool rowAbsolute = false;
  bool columnAbsolute = false;
};

// A rectangle of cells on one sheet, bounds included, 0-based, first <= last
// once built (a parser orders the corners).
struct AreaRef {
  std::string sheet;
  std::int32_t firstRow = 0;
  std::int32_t firstColumn = 0;
  std::int32_t lastRow = 0;
  std::int32_t lastColumn = 0;
  bool firstRowAbsolute = false, firstColumnAbsolute = false;
  bool lastRowAbsolute = false, lastColumnAbsolute = false;
};

enum class NodeKind : std::uint8_t {
  Number,        // number
  Text,          // text (UTF-8)
  Boolean,       // number is 0 or 1
  Error,         // error
  MissingArg,    // an argument left empty: "IF(A1;;2)"
  Cell,          // cell
  Area,          // area
  Name,          // text is a defined name, resolved by the cell source
  Unary,         // op, one operand
  Binary,        // op, two operands
  Call,          // text is the function's name in upper case without any
                 // format prefix ("SUM", "IFERROR"); operands are the arguments
  Uncomputable,  // text says why ("array formula", "external reference", ...)
};

enum class Operator : std::uint8_t {
  Negate, Plus, Percent,                     // unary: -x, +x, x%
  Power, Multiply, Divide, Add, Subtract,    // arithmetic
  Concat,                                    // &
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
};

// One node of the tree. The operands of a Unary, Binary or Call node are the
// nodes `operands` indexes into Expression::operandList (first..first+count).
struct Node {
  NodeKind kind = NodeKind::Uncomputable;
  Operator op = Operator::Plus;
  ErrorValue error = ErrorValue::Value;
  double number = 0.0;
  std::string text;
  CellRef cell;
  AreaRef area;
  std::uint32_t firstOperand = 0;
  std::uint32_t operandCount = 0;
};

// A whole formula. Nodes live in one flat vector (no recursion in building,
// copying or destroying a tree, however deep); `root` is the top node.
// A formula that a parser cannot express is one Uncomputable node with the
// reason; a parser never guesses a value.
struct Expression {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> operandList;  // node indexes, see Node
  std::uint32_t root = 0;

  const Node& Root() const { return nodes[root]; }
  const Node& Operand(const Node& n, std::uint32_t i) const {
    return nodes[operandList[n.firstOperand + i]];
  }
  bool Computable() const { return !nodes.empty() && Root().kind != NodeKind::Uncomputable; }

  // Adds a node and returns its index (operands must already be in the list).
  // A node given as a temporary is moved once, straight into `nodes`.
  std::uint32_t Add(Node&& n) {
    nodes.push_back(std::move(n));
    return static_cast<std::uint32_t>(nodes.size() - 1);
  }
  std::uint32_t Add(const Node& n) { return Add(Node(n)); }
  // Adds a Unary, Binary or Call node over already added nodes.
  std::uint32_t AddWithOperands(Node&& n, const std::uint32_t* operands, std::size_t count) {
    n.firstOperand = static_cast<std::uint32_t>(operandList.size());
    n.operandCount = static_cast<std::uint32_t>(count);
    operandList.insert(operandList.end(), operands, operands + count);
    return Add(std::move(n));
  }
  std::uint32_t AddWithOperands(Node&& n, std::initializer_list<std::uint32_t> operands) {
    return AddWithOperands(std::move(n), operands.begin(), operands.size());
  }
  std::uint32_t AddWithOperands(Node&& n, const std::vector<std::uint32_t>& operands) {
    return AddWithOperands(std::move(n), operands.data(), operands.size());
  }
  std::uint32_t AddWithOperands(const Node& n, std::initializer_list<std::uint32_t> operands) {
    return AddWithOperands(Node(n), operands);
  }
  std::uint32_t AddWithOperands(const Node& n, const std::vector<std::uint32_t>& operands) {
    return AddWithOperands(Node(n), operands);
  }
  static Expression Uncomputable(std::string why) {
    Expression e;
    Node n;
    n.kind = NodeKind::Uncomputable;
    n.text = std::move(why);
    e.root = e.Add(std::move(n));
    return e;
  }
};

// Moves the relative references of a formula by (rows, columns), as a
// shared formula is copied from its first cell to another: a reference moved
// off the sheet (beyond `maxRow`/`maxColumn`, 0-based) becomes #REF!.
void Shift(Expression& e, std::int32_t rows, std::int32_t columns, std::int32_t maxRow,
           std::int32_t maxColumn);

// The deepest nesting a parser accepts; deeper formulas are Uncomputable
// ("formula nested too deeply"), so evaluating a tree never runs out of stack.
inline constexpr int kMaxNesting = 512;

}  // namespace zumt::formula
