// Rows: the records of a table, rows of cells of one width kept in blocks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "platform/spreadsheet/cell.h"

namespace zumt::spreadsheet {

// One record's cells, as a view into the rows that hold them.
using Row = std::span<const Cell>;

// The records of a table, all of one width. The cells lie in blocks of up
// to a few thousand, so that a table of thousands of records costs a dozen
// allocations instead of one per record, and a record never moves once
// added: a view of it stays valid while the table grows. A table expected
// to be small gets blocks of its size.
class Rows {
 public:
  Rows() : Rows(0) {}
  // `expected`: how many records the table will likely hold (0: unknown);
  // more may be added all the same.
  explicit Rows(std::size_t width, std::size_t expected = 0);
  // Records given whole (small tables, tests); every one must have the
  // width of the first. Throws std::invalid_argument for a ragged one.
  Rows(std::initializer_list<std::initializer_list<Cell>> records);
  Rows(const Rows& other);
  Rows& operator=(const Rows& other);
  Rows(Rows&&) noexcept = default;
  Rows& operator=(Rows&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t Width() const { return width_; }

  std::span<Cell> operator[](std::size_t i) { return {Start(i), width_}; }
  std::span<const Cell> operator[](std::size_t i) const { return {Start(i), width_}; }

  // Adds a record of empty cells and returns it.
  std::span<Cell> Add();
  // Adds empty records until there are n.
  void Grow(std::size_t n);
  // Makes room for at least n records without adding any; operator[] may
  // then reach records up to Capacity() before they are added (their cells
  // stay as written when Grow adds them).
  void Reserve(std::size_t n);
  std::size_t Capacity() const { return blocks_.size() << shift_; }

  template <typename Cells, typename Owner>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::span<Cells>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::span<Cells>;
    Iterator() = default;
    Iterator(Owner* rows, std::size_t i) : rows_(rows), i_(i) {}
    std::span<Cells> operator*() const { return (*rows_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    Owner* rows_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = Iterator<Cell, Rows>;
  using const_iterator = Iterator<const Cell, const Rows>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  // Records per block: a power of two, so that finding a record is a shift and a mask.
  Cell* Start(std::size_t i) const { return blocks_[i >> shift_].get() + (i & mask_) * width_; }

  std::size_t width_ = 0;
  std::size_t size_ = 0;
  unsigned shift_ = 0;
  std::size_t mask_ = 0;
  std::vector<std::unique_ptr<Cell[]>> blocks_;
};

}  // namespace zumt::spreadsheet
