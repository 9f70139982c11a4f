// CellSource: what the evaluator asks of a workbook: cells with their stored values and formulas, names, used cells.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/formula/expression.h"

namespace zumt::formula {

// A value as a spreadsheet program holds it.
struct Value {
  enum class Kind : std::uint8_t { Blank, Number, Text, Boolean, Error };
  Kind kind = Kind::Blank;
  double number = 0.0;  // Number; Boolean 0 or 1
  std::string text;     // Text (UTF-8)
  ErrorValue error = ErrorValue::Value;

  static Value Blank() { return {}; }
  static Value Num(double v) { return {Kind::Number, v, {}, ErrorValue::Value}; }
  static Value Str(std::string s) { return {Kind::Text, 0.0, std::move(s), ErrorValue::Value}; }
  static Value Bool(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}, ErrorValue::Value}; }
  static Value Err(ErrorValue e) { return {Kind::Error, 0.0, {}, e}; }
};

// One cell as the file stores it. `formula` is set for a formula cell (it
// stays owned by the source for the evaluator's lifetime); `stored` is its
// cached result, `hasStored` false when the file keeps none.
struct SourceCell {
  Value stored;
  bool hasStored = true;
  const Expression* formula = nullptr;
};

// A workbook seen by the evaluator. Sheets are numbered by the source;
// a sheet is read (once) only when the evaluator first asks for one of its
// cells. Methods may throw the reader's error for a damaged sheet; the
// evaluator turns it into an uncomputable result naming the message.
class CellSource {
 public:
  virtual ~CellSource() = default;

  // The number of a sheet by name (case-insensitive), nothing if no such sheet.
  virtual std::optional<int> SheetIndex(std::string_view name) const = 0;
  // The sheet's name, for messages.
  virtual std::string SheetName(int sheet) const = 0;

  // The cell at (row, column), nullptr for a cell the file does not hold
  // (a blank). The pointer stays valid for the source's lifetime.
  virtual const SourceCell* Find(int sheet, std::int32_t row, std::int32_t column) = 0;

  // Calls `visit` for each cell the file holds inside the area, row by row;
  // the cost follows the cells held, not the area's size. `visit` returns
  // false to stop early.
  // The caller's visit function, held by reference: what it refers to must
  // outlive the Visitor (a call's argument does). Nothing is allocated or
  // copied per area, and each cell costs one indirect call.
  class Visitor {
   public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Visitor>>>
    Visitor(F&& f)  // implicit, so that a lambda is passed as it is
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* target, std::int32_t row, std::int32_t column, const SourceCell& cell) {
            return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(target))(row, column, cell));
          }) {}
    bool operator()(std::int32_t row, std::int32_t column, const SourceCell& cell) const {
      return call_(target_, row, column, cell);
    }

   private:
    void* target_;
    bool (*call_)(void*, std::int32_t, std::int32_t, const SourceCell&);
  };
  virtual void ForEachHeld(int sheet, const AreaRef& area, const Visitor& visit) = 0;

  // The area a defined name stands for, seen from `sheet` (a sheet-scope name
  // there hides a workbook-scope one); nothing if the name is not one area.
  virtual std::optional<AreaRef> ResolveName(std::string_view name, int sheet) const = 0;
};

}  // namespace zumt::formula
