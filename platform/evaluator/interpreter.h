// Interpreter: one pass over one formula's tree, giving its value, reading cells through the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/evaluator/engine.h"
#include "platform/evaluator/operand.h"
#include "platform/formula/expression.h"

namespace zumt::evaluator {

struct FunctionSpec;

// The largest array an array context builds (SUMPRODUCT's arguments); a
// larger one is unknown ("too many cells") rather than a memory hog.
inline constexpr std::int64_t kMaxArrayCells = 262'144;

class Interpreter {
 public:
  // `scratch` is reused between passes to spare allocations.
  Interpreter(Engine& engine, const formula::Expression& formula, int sheet, std::int32_t row,
              std::int32_t column, std::vector<std::uint32_t>& scratch);

  // The formula's result: one value, or unknown with the reason. `checked`:
  // the formula passed WhyNotComputable already, no need to walk it again.
  Operand Run(bool checked = false);

  // What a node gives: a value, a reference, an array (in an array
  // context) or unknown. Reads nothing for a plain reference.
  Operand Eval(std::uint32_t node);

  // One value from an operand: a reference to one cell gives its value; to
  // an area, the cell in the formula's own row (a one-column area) or column
  // (a one-row area), else #VALUE!; an array its first element.
  Operand ToValue(Operand operand);
  // The value of one cell, or unknown.
  Operand CellValue(int sheet, std::int32_t row, std::int32_t column);
  // An operand as an array: an area's cells (blanks included), a value as a
  // 1x1 array. Unknown or an error when that cannot be built.
  Operand ToMatrix(Operand operand);

  Engine& engine() { return engine_; }
  const formula::Expression& formula() const { return formula_; }

  // While one lives, operators and element-wise functions work on whole
  // arrays (the arguments of SUMPRODUCT).
  class ArrayContext {
   public:
    explicit ArrayContext(Interpreter& in) : in_(in) { ++in_.arrayDepth_; }
    ~ArrayContext() { --in_.arrayDepth_; }
    ArrayContext(const ArrayContext&) = delete;
    ArrayContext& operator=(const ArrayContext&) = delete;

   private:
    Interpreter& in_;
  };

 private:
  Operand EvalReference(const formula::Node& n);
  Operand EvalUnary(const formula::Node& n);
  Operand EvalBinaryChain(std::uint32_t node);
  Operand Combine(formula::Operator op, Operand left, Operand right);
  Operand CombineArrays(formula::Operator op, Operand left, Operand right);
  Operand EvalCall(const formula::Node& n);
  Operand EvalElementwise(const FunctionSpec& spec, const formula::Node& n);
  bool IsMany(const Operand& o) const;

  Engine& engine_;
  const formula::Expression& formula_;
  int sheet_;
  std::int32_t row_;
  std::int32_t column_;
  std::vector<std::uint32_t>& scratch_;
  int arrayDepth_ = 0;
};

}  // namespace zumt::evaluator
