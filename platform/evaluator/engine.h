// Engine: one workbook's recomputation: memoised outcomes, the scheduler's explicit stack, cell reads, the visit limit.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/evaluator/area.h"
#include "platform/evaluator/evaluator.h"
#include "platform/evaluator/operand.h"
#include "platform/formula/cell_source.h"

namespace zumt::evaluator {

// How formula cells are computed without the machine stack: a formula is
// interpreted in one pass; every formula cell it reads that has not been
// computed yet is noted ("missing") and read as a placeholder. If a pass
// noted any, its result is dropped, the missing cells go onto an explicit
// stack above the cell, and the cell is interpreted again once they are
// done. A chain of 100,000 cells thus costs a stack of 100,000 small frames
// on the heap and two passes per cell.
//
// Until its first placeholder a pass reads only what the formula's own
// logic asks for (IF reads the branch it takes; an unknown condition
// decides nothing), so the first missing cell is truly needed, and the cell
// waits on the stack for a real reason. A pass that reads a cell still
// waiting below it has then closed a circle: that read is unknown
// ("circular reference"), which spreads back to every cell on the circle.
//
// After its first placeholder a pass goes on guessing: the other formula
// cells of an area and the other operand of an operator are noted too, so
// that an area of n formula cells costs two passes, not n. A guess may be
// needless (MATCH may stop before it), so a guessed cell that reaches back
// to a cell waiting below the guess is no circle: the guess is abandoned,
// put back, and never guessed again; the cell asks for it when it truly
// needs it. So which cell the caller asks for first does not change the
// outcome.
class Engine {
 public:
  Engine(formula::CellSource& source, Limits limits);

  Outcome Evaluate(int sheet, std::int32_t row, std::int32_t column);

  // One cell's value as a formula sees it: `value` or, when it cannot be
  // known, `reason` (both point into storage that outlives the pass).
  struct Read {
    const formula::Value* value = nullptr;
    const std::string* reason = nullptr;
    bool pending = false;  // a formula cell not computed yet: this pass is dropped
  };
  // The reason of an unknown that stands for cells not computed yet.
  static const std::string kPending;
  static bool IsPending(const Operand& o) { return o.IsUnknown() && o.reason() == kPending; }
  // The cell at a position (a blank when the file holds none).
  Read ReadCell(int sheet, std::int32_t row, std::int32_t column);

  // Calls visit(row, column, read) for each cell the file holds in the area,
  // row by row, until it returns false. Each cell counts against the visit
  // limit. From the first formula cell not computed yet the scan visits no
  // more, but notes the others (guesses), and it ends as unknown
  // ("pending"). An unknown operand when the scan could not be completed (a
  // damaged sheet, the limit) or met such cells, else nothing.
  template <class Visit>
  std::optional<Operand> Scan(const Area& area, Visit&& visit);

  // The number of a sheet named in a reference (empty: `current`); -1 when
  // the workbook has none of that name. `failure` is set when the source failed.
  int SheetNumber(const std::string& name, int current, std::optional<Operand>& failure);
  // The area a defined name stands for, seen from `sheet`: a reference, #NAME?
  // when it is not one area, unknown when the source failed.
  Operand ResolveName(const std::string& name, int sheet);

  // Counts `cells` visited; false once the limit is passed.
  bool Charge(std::size_t cells) {
    if (exhausted_) return false;
    if (cells > limits_.maxVisitedCells - visited_) {
      visited_ = limits_.maxVisitedCells;
      exhausted_ = true;
      return false;
    }
    visited_ += cells;
    return true;
  }

 private:
  struct CellKey {
    int sheet;
    std::int32_t row;
    std::int32_t column;
    bool operator==(const CellKey&) const = default;
  };
  struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const;
  };
  enum class Stage : std::uint8_t { Waiting, Done };
  struct Entry {
    Stage stage = Stage::Waiting;
    std::uint32_t frame = 0;  // while waiting: its place on the stack
    bool onCircle = false;    // a circle was closed through it: it ends as one
    Outcome outcome;
  };
  // A cell a pass asked for; `guess` when it came after the pass's first placeholder.
  struct Request {
    CellKey key;
    const formula::Expression* formula;
    bool guess;
  };
  struct Frame {
    CellKey key;
    const formula::Expression* formula;
    std::uint32_t parent;   // the frame whose pass asked for it
    std::uint32_t guesses;  // guessed frames from the bottom of the stack to it, itself included
    bool guess;
    bool checked = false;  // its formula passed WhyNotComputable in an earlier pass
  };

  Read ReadFound(const CellKey& key, const formula::SourceCell* cell);
  // A cell without a formula: its stored value (a number that is not finite
  // is #NUM!). Inline, for the scans' inner loop.
  static Read ReadValueCell(const formula::SourceCell& cell) {
    if (!cell.hasStored) return Read{&kBlank, nullptr};
    const formula::Value& v = cell.stored;
    if (v.kind == formula::Value::Kind::Number && !std::isfinite(v.number)) return Read{&kNumError, nullptr};
    return Read{&v, nullptr};
  }
  static const formula::Value kBlank;
  static const formula::Value kNumError;
  Read ReadWaiting(const Entry& waiting);
  void Run(const CellKey& key, const formula::Expression* formula);
  Operand Interpret(const Frame& frame);
  void Abandon(std::uint32_t from);
  void GiveUpOnStack();
  Read Failed(const std::exception& e);
  Operand FailedOperand(const std::exception& e);
  bool ScanHeld(const Area& area, const formula::CellSource::Visitor& visitor, std::optional<Operand>& failure);

  formula::CellSource& source_;
  Limits limits_;
  std::size_t visited_ = 0;
  bool exhausted_ = false;
  std::unordered_map<CellKey, Entry, CellKeyHash> memo_;
  std::vector<Frame> stack_;
  std::uint32_t current_ = 0;  // the frame being interpreted
  std::vector<Request> missing_;
  std::optional<std::uint32_t> abandon_;  // a guessed frame the pass found needless
  std::unordered_set<CellKey, CellKeyHash> unguessed_;  // abandoned once, never guessed again
  std::unordered_map<std::string, int> sheets_;
  const std::pair<const std::string, int>* lastSheet_ = nullptr;  // the entry of sheets_ found last
  std::deque<std::string> messages_;  // reasons from the source's exceptions, kept for Read
  std::vector<std::uint32_t> scratch_;
};

template <class Visit>
std::optional<Operand> Engine::Scan(const Area& area, Visit&& visit) {
  bool overLimit = false;
  bool pending = false;
  const int sheet = area.sheet;
  auto onCell = [&](std::int32_t row, std::int32_t column, const formula::SourceCell& cell) {
    if (!Charge(1)) {
      overLimit = true;
      return false;
    }
    const Read read = cell.formula == nullptr ? ReadValueCell(cell) : ReadFound(CellKey{sheet, row, column}, &cell);
    if (read.pending) pending = true;
    if (pending) return true;
    return static_cast<bool>(visit(row, column, read));
  };
  std::optional<Operand> failure;
  if (!ScanHeld(area, onCell, failure)) return failure;
  if (overLimit) return Operand::Unknown("too many cells");
  if (pending) return Operand::Unknown(kPending);
  return std::nullopt;
}

}  // namespace zumt::evaluator
