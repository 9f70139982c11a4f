// ExpressionDraft: the Expression a parser builds, in room the thread keeps, handed out at its exact size.
#pragma once

#include "platform/formula/expression.h"

namespace zumt::formula {

// Where a parser builds a formula: vectors the thread keeps from one formula
// to the next (cleared), so that growing costs nothing once the thread has
// met a formula as large, and Finish hands the formula out in vectors of
// exactly its size. A workbook keeps thousands of formulas while it is
// recomputed, and room reserved by a guess from the length of their texts
// or tokens was a third of their memory. A draft made while another is open
// on the same thread builds in room of its own.
class ExpressionDraft {
 public:
  ExpressionDraft();
  ~ExpressionDraft();
  ExpressionDraft(const ExpressionDraft&) = delete;
  ExpressionDraft& operator=(const ExpressionDraft&) = delete;

  Expression& Get() { return *e_; }
  // The formula built so far, in vectors of its size; the draft is empty after.
  Expression Finish();

 private:
  Expression* e_;
  Expression own_;
};

}  // namespace zumt::formula
