// The check before a formula is interpreted: structure, supported functions, argument counts and depth.
#include "platform/evaluator/formula_check.h"

#include <algorithm>

#include "platform/evaluator/functions.h"

namespace zumt::evaluator {
namespace {

using formula::Node;
using formula::NodeKind;
using formula::Operator;

bool IsUnaryOperator(Operator op) {
  return op == Operator::Negate || op == Operator::Plus || op == Operator::Percent;
}

// What is wrong with one node on its own (not its operands), if anything.
std::optional<std::string> NodeFault(const formula::Expression& e, const Node& n) {
  if (n.firstOperand > e.operandList.size() || n.operandCount > e.operandList.size() - n.firstOperand)
    return "malformed formula";
  for (std::uint32_t i = 0; i < n.operandCount; ++i)
    if (e.operandList[n.firstOperand + i] >= e.nodes.size()) return "malformed formula";
  switch (n.kind) {
    case NodeKind::Uncomputable: return n.text.empty() ? std::string("uncomputable formula") : n.text;
    case NodeKind::Unary:
      if (n.operandCount != 1 || !IsUnaryOperator(n.op)) return "malformed formula";
      return std::nullopt;
    case NodeKind::Binary:
      if (n.operandCount != 2 || IsUnaryOperator(n.op)) return "malformed formula";
      return std::nullopt;
    case NodeKind::Call: {
      const FunctionSpec* f = FindFunction(n.text);
      if (f == nullptr) return "unsupported function " + n.text;
      if (n.operandCount < f->minArguments || n.operandCount > f->maxArguments)
        return "wrong number of arguments to " + n.text;
      return std::nullopt;
    }
    default:
      if (n.operandCount != 0) return "malformed formula";
      return std::nullopt;
  }
}

// The common case in one pass over the nodes: each operand lies below its
// node (as parsers add them), no node is faulty and none nests too deeply;
// then the formula is sound. False when any of that fails: the walk below
// then finds which fault comes first in its order, if one is reachable.
bool SoundInOrder(const formula::Expression& e, std::vector<std::uint32_t>& depth) {
  const auto count = static_cast<std::uint32_t>(e.nodes.size());
  depth.assign(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Node& n = e.nodes[i];
    if (NodeFault(e, n)) return false;
    std::uint32_t d = 1;
    for (std::uint32_t k = 0; k < n.operandCount; ++k) {
      const std::uint32_t child = e.operandList[n.firstOperand + k];
      if (child >= i) return false;
      // A left-leaning chain of binary operators adds no depth.
      d = std::max(d, depth[child] + (n.kind == NodeKind::Binary && k == 0 ? 0 : 1));
    }
    if (d > kMaxEvalDepth) return false;
    depth[i] = d;
  }
  return true;
}

}  // namespace

std::optional<std::string> WhyNotComputable(const formula::Expression& e, std::vector<std::uint32_t>& scratch) {
  const auto count = static_cast<std::uint32_t>(e.nodes.size());
  if (count == 0 || e.root >= count) return "malformed formula";
  if (SoundInOrder(e, scratch)) return std::nullopt;
  // scratch: [0,count) state (0 new, 1 open, 2 done), [count,2count) depth,
  // then the walk's stack as (node, next operand) pairs.
  scratch.assign(2 * static_cast<std::size_t>(count), 0);
  const auto state = [&](std::uint32_t i) -> std::uint32_t& { return scratch[i]; };
  const auto depth = [&](std::uint32_t i) -> std::uint32_t& { return scratch[count + i]; };
  scratch.push_back(e.root);
  scratch.push_back(0);
  state(e.root) = 1;
  if (auto fault = NodeFault(e, e.nodes[e.root])) return fault;
  while (scratch.size() > 2 * static_cast<std::size_t>(count)) {
    const std::uint32_t node = scratch[scratch.size() - 2];
    const std::uint32_t next = scratch.back();
    const Node& n = e.nodes[node];
    if (next < n.operandCount) {
      ++scratch.back();
      const std::uint32_t child = e.operandList[n.firstOperand + next];
      if (state(child) == 1) return "malformed formula";
      if (state(child) == 2) continue;
      if (auto fault = NodeFault(e, e.nodes[child])) return fault;
      state(child) = 1;
      scratch.push_back(child);
      scratch.push_back(0);
      continue;
    }
    std::uint32_t d = 1;
    if (n.kind == NodeKind::Binary) {
      d = std::max(depth(e.operandList[n.firstOperand]), depth(e.operandList[n.firstOperand + 1]) + 1);
    } else {
      for (std::uint32_t i = 0; i < n.operandCount; ++i)
        d = std::max(d, depth(e.operandList[n.firstOperand + i]) + 1);
    }
    if (d > kMaxEvalDepth) return "formula nested too deeply";
    depth(node) = d;
    state(node) = 2;
    scratch.resize(scratch.size() - 2);
  }
  return std::nullopt;
}

}  // namespace zumt::evaluator
