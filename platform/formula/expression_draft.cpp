// ExpressionDraft: a parser's formula built in per-thread room and copied out at its exact size.
#include "platform/formula/expression_draft.h"

#include <iterator>

namespace zumt::formula {

namespace {

// Room a thread keeps past one formula: a formula of more nodes (rare, and
// bounded by the parsers' limits) gives its room back rather than holding
// megabytes for the thread's life.
constexpr std::size_t kKeptNodes = 4096;

struct Room {
  Expression e;
  bool taken = false;
};

Room& ThreadRoom() {
  thread_local Room room;
  return room;
}

void Clear(Expression& e) {
  e.nodes.clear();
  e.operandList.clear();
  e.root = 0;
}

}  // namespace

ExpressionDraft::ExpressionDraft() {
  Room& room = ThreadRoom();
  if (room.taken) {
    e_ = &own_;
    return;
  }
  room.taken = true;
  e_ = &room.e;
  Clear(*e_);
}

ExpressionDraft::~ExpressionDraft() {
  if (e_ == &own_) return;
  if (e_->nodes.capacity() > kKeptNodes) {
    *e_ = Expression();
  } else {
    Clear(*e_);
  }
  ThreadRoom().taken = false;
}

Expression ExpressionDraft::Finish() {
  Expression out;
  // Both assign from random-access ranges: one allocation of the exact size each.
  out.nodes.assign(std::make_move_iterator(e_->nodes.begin()), std::make_move_iterator(e_->nodes.end()));
  out.operandList.assign(e_->operandList.begin(), e_->operandList.end());
  out.root = e_->root;
  Clear(*e_);
  return out;
}

}  // namespace zumt::formula
