// Engine: the scheduler that computes formula cells with an explicit stack, the memo, and reads through the cell source.
#include "platform/evaluator/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/evaluator/interpreter.h"

namespace zumt::evaluator {
namespace {

const std::string kCircular = "circular reference";
const std::string kTooMany = "too many cells";

// A formula's result as a cell holds it: a reference to an empty cell is 0.
Outcome ToOutcome(Operand result) {
  Outcome out;
  if (result.IsUnknown()) {
    out.computed = false;
    out.reason = result.reason();
    return out;
  }
  out.value = std::move(result.value());
  if (out.value.kind == formula::Value::Kind::Blank) out.value = formula::Value::Num(0.0);
  return out;
}

Outcome Uncomputable(std::string reason) {
  Outcome out;
  out.computed = false;
  out.reason = std::move(reason);
  return out;
}

}  // namespace

const std::string Engine::kPending = "pending";
const formula::Value Engine::kBlank;
const formula::Value Engine::kNumError = formula::Value::Err(formula::ErrorValue::Num);

std::size_t Engine::CellKeyHash::operator()(const CellKey& k) const {
  std::uint64_t x = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.row)) << 32) ^
                    static_cast<std::uint32_t>(k.column) ^
                    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.sheet)) << 20);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

Engine::Engine(formula::CellSource& source, Limits limits) : source_(source), limits_(limits) {}

Outcome Engine::Evaluate(int sheet, std::int32_t row, std::int32_t column) {
  const formula::SourceCell* cell = nullptr;
  try {
    cell = source_.Find(sheet, row, column);
  } catch (const std::exception& e) {
    return Uncomputable(e.what());
  }
  if (cell == nullptr) return Outcome{};
  if (cell->formula == nullptr) return Outcome{cell->hasStored ? cell->stored : formula::Value{}, true, {}};
  const CellKey key{sheet, row, column};
  if (auto it = memo_.find(key); it != memo_.end() && it->second.stage == Stage::Done) return it->second.outcome;
  if (exhausted_) return Uncomputable(kTooMany);
  Run(key, cell->formula);
  return memo_[key].outcome;
}

void Engine::Run(const CellKey& key, const formula::Expression* formula) {
  stack_.clear();
  stack_.push_back(Frame{key, formula, 0, 0, false, false});
  while (!stack_.empty()) {
    current_ = static_cast<std::uint32_t>(stack_.size() - 1);
    const Frame frame = stack_.back();
    auto [it, inserted] = memo_.try_emplace(frame.key);
    Entry& entry = it->second;
    if (!inserted && entry.stage == Stage::Done) {
      stack_.pop_back();
      continue;
    }
    if (inserted) Charge(1);
    entry.stage = Stage::Waiting;
    entry.frame = current_;
    missing_.clear();
    abandon_.reset();
    Operand result = exhausted_ ? Operand::Unknown(kTooMany) : Interpret(frame);
    if (exhausted_) {
      GiveUpOnStack();
      return;
    }
    if (abandon_) {
      Abandon(*abandon_);
      continue;
    }
    if (missing_.empty()) {
      entry.outcome = entry.onCircle ? Uncomputable(kCircular) : ToOutcome(std::move(result));
      entry.stage = Stage::Done;
      stack_.pop_back();
      continue;
    }
    // Compute what the pass missed first (the first one it read on top),
    // then interpret this cell again, its formula known to be sound.
    stack_[current_].checked = true;
    for (auto m = missing_.rbegin(); m != missing_.rend(); ++m)
      stack_.push_back(Frame{m->key, m->formula, current_, frame.guesses + (m->guess ? 1u : 0u), m->guess, false});
  }
}

// Puts a needless guess back: the frame `from` and all above it (what it
// asked for) leave the stack, and what they had begun is forgotten.
void Engine::Abandon(std::uint32_t from) {
  for (std::size_t i = stack_.size(); i-- > from;) {
    const auto it = memo_.find(stack_[i].key);
    if (it != memo_.end() && it->second.stage == Stage::Waiting && it->second.frame == i) memo_.erase(it);
  }
  unguessed_.insert(stack_[from].key);
  stack_.resize(from);
}

Operand Engine::Interpret(const Frame& frame) {
  try {
    Interpreter interpreter(*this, *frame.formula, frame.key.sheet, frame.key.row, frame.key.column, scratch_);
    return interpreter.Run(frame.checked);
  } catch (const std::exception& e) {
    missing_.clear();
    return Operand::Unknown(e.what());
  }
}

void Engine::GiveUpOnStack() {
  for (const Frame& frame : stack_) {
    Entry& entry = memo_[frame.key];
    if (entry.stage == Stage::Done) continue;
    entry.outcome = Uncomputable(kTooMany);
    entry.stage = Stage::Done;
  }
  stack_.clear();
}

Engine::Read Engine::ReadCell(int sheet, std::int32_t row, std::int32_t column) {
  try {
    return ReadFound(CellKey{sheet, row, column}, source_.Find(sheet, row, column));
  } catch (const std::exception& e) {
    return Failed(e);
  }
}

Engine::Read Engine::ReadFound(const CellKey& key, const formula::SourceCell* cell) {
  if (cell == nullptr) return Read{&kBlank, nullptr};
  if (cell->formula == nullptr) return ReadValueCell(*cell);
  const auto it = memo_.find(key);
  if (it == memo_.end()) {
    const bool guess = !missing_.empty();
    if (!guess || !unguessed_.contains(key)) missing_.push_back(Request{key, cell->formula, guess});
    return Read{nullptr, &kPending, true};
  }
  if (it->second.stage == Stage::Waiting) return ReadWaiting(it->second);
  const Outcome& done = it->second.outcome;
  return done.computed ? Read{&done.value, nullptr} : Read{nullptr, &done.reason};
}

// A cell waiting on the stack, below the frame being interpreted (or that
// frame itself): a circle when every frame between was truly asked for; a
// needless guess to abandon when one was guessed. A pass already guessing
// is dropped anyway.
//
// Every cell on a circle ends as "circular reference", whatever else its
// formula meets: were the unknown only spread through the formulas, a cell
// whose formula meets another unknown first (a damaged sheet) would end with
// that reason when the circle is entered through it, and as a circle when
// entered elsewhere, and the outcome would hang on which cell was asked first.
Engine::Read Engine::ReadWaiting(const Entry& waiting) {
  if (!missing_.empty()) return Read{nullptr, &kPending, true};
  if (stack_[current_].guesses == stack_[waiting.frame].guesses) {
    for (std::uint32_t i = current_;; i = stack_[i].parent) {
      memo_[stack_[i].key].onCircle = true;
      if (i == waiting.frame || i == 0) break;
    }
    return Read{nullptr, &kCircular};
  }
  std::uint32_t lowest = current_;
  for (std::uint32_t i = current_; i != waiting.frame; i = stack_[i].parent)
    if (stack_[i].guess) lowest = i;
  abandon_ = abandon_ ? std::min(*abandon_, lowest) : lowest;
  return Read{nullptr, &kPending, true};
}

Engine::Read Engine::Failed(const std::exception& e) {
  messages_.emplace_back(e.what());
  return Read{nullptr, &messages_.back()};
}

Operand Engine::FailedOperand(const std::exception& e) { return Operand::Unknown(e.what()); }

bool Engine::ScanHeld(const Area& area, const formula::CellSource::Visitor& visitor,
                      std::optional<Operand>& failure) {
  formula::AreaRef bounds;
  bounds.firstRow = area.firstRow;
  bounds.firstColumn = area.firstColumn;
  bounds.lastRow = area.lastRow;
  bounds.lastColumn = area.lastColumn;
  try {
    source_.ForEachHeld(area.sheet, bounds, visitor);
  } catch (const std::exception& e) {
    failure = FailedOperand(e);
    return false;
  }
  return true;
}

int Engine::SheetNumber(const std::string& name, int current, std::optional<Operand>& failure) {
  if (name.empty()) return current;
  // Formulas name the same sheet many times in a row: the last one is compared first.
  if (lastSheet_ && lastSheet_->first == name) return lastSheet_->second;
  if (const auto it = sheets_.find(name); it != sheets_.end()) {
    lastSheet_ = &*it;
    return it->second;
  }
  int number = -1;
  try {
    if (const auto found = source_.SheetIndex(name)) number = *found;
  } catch (const std::exception& e) {
    failure = FailedOperand(e);
    return -1;
  }
  lastSheet_ = &*sheets_.emplace(name, number).first;
  return number;
}

Operand Engine::ResolveName(const std::string& name, int sheet) {
  std::optional<formula::AreaRef> area;
  try {
    area = source_.ResolveName(name, sheet);
  } catch (const std::exception& e) {
    return FailedOperand(e);
  }
  if (!area) return Operand::Error(formula::ErrorValue::Name);
  std::optional<Operand> failure;
  const int target = SheetNumber(area->sheet, sheet, failure);
  if (failure) return *failure;
  if (target < 0 || area->firstRow < 0 || area->firstColumn < 0 || area->lastRow < 0 || area->lastColumn < 0)
    return Operand::Error(formula::ErrorValue::Ref);
  Area a{target, std::min(area->firstRow, area->lastRow), std::min(area->firstColumn, area->lastColumn),
         std::max(area->firstRow, area->lastRow), std::max(area->firstColumn, area->lastColumn)};
  return Operand::Reference(a);
}

}  // namespace zumt::evaluator
