// Rows: records added in blocks of cells, copied whole, given as lists in small tables.
#include "platform/spreadsheet/rows.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace zumt::spreadsheet {

namespace {

// About 100 KB of cells per full block: below the allocator's threshold for
// mapping a block of its own, and few blocks even for a large table.
constexpr std::size_t kBlockCells = 2048;

}  // namespace

Rows::Rows(std::size_t width, std::size_t expected) : width_(width) {
  std::size_t perBlock =
      std::bit_floor(std::max<std::size_t>(1, kBlockCells / std::max<std::size_t>(1, width)));
  if (expected > 0) perBlock = std::min(perBlock, std::bit_ceil(expected));
  shift_ = static_cast<unsigned>(std::countr_zero(perBlock));
  mask_ = perBlock - 1;
}

Rows::Rows(std::initializer_list<std::initializer_list<Cell>> records)
    : Rows(records.size() == 0 ? 0 : records.begin()->size(), records.size()) {
  for (const auto& record : records) {
    if (record.size() != width_) throw std::invalid_argument("a record of another width than the first");
    std::copy(record.begin(), record.end(), Add().begin());
  }
}

Rows::Rows(const Rows& other) : Rows(other.width_, other.size_) {
  Grow(other.size_);
  for (std::size_t i = 0; i < size_; ++i) std::copy(other[i].begin(), other[i].end(), (*this)[i].begin());
}

Rows& Rows::operator=(const Rows& other) {
  if (this != &other) *this = Rows(other);
  return *this;
}

std::span<Cell> Rows::Add() {
  Grow(size_ + 1);
  return (*this)[size_ - 1];
}

void Rows::Grow(std::size_t n) {
  Reserve(n);
  if (n > size_) size_ = n;
}

void Rows::Reserve(std::size_t n) {
  // Records of no cells still get one-cell blocks, so that their views point somewhere.
  while (Capacity() < n)
    blocks_.push_back(std::make_unique<Cell[]>(std::max<std::size_t>(1, (mask_ + 1) * width_)));
}

}  // namespace zumt::spreadsheet
