// GuardTable: the mapped ranges that a fault handler looks up, in a fixed table read without locks or allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zumt::spreadsheet {

// The ranges of mapped files whose faults a handler turns into zero pages
// and a note. The handler may run on any thread, in a signal or exception
// context, so the table is fixed and lock-free. A slot is published by
// storing its start last and withdrawn by clearing the start first; Find
// reads the start on both sides of the length, so that it never pairs one
// range's start with another's length. Each platform keeps one table and
// decides what a fault in a found range does.
class GuardTable {
 public:
  // Far more than are ever mapped at once (one per workbook being read); a
  // range that finds no free slot is read unguarded.
  static constexpr int kSlots = 256;

  // A published range, as Find saw it.
  struct Range {
    int slot = -1;
    std::uintptr_t start = 0;
    std::size_t length = 0;
  };

  // Takes a free slot for [data, data + size): its index, or -1 when none is free.
  int Publish(const void* data, std::size_t size) {
    for (int i = 0; i < kSlots; ++i) {
      Slot& slot = slots_[i];
      bool expected = false;
      if (!slot.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
      slot.changed.store(false, std::memory_order_relaxed);
      slot.length.store(size, std::memory_order_release);
      slot.start.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
      return i;
    }
    return -1;
  }

  // Gives the slot back; true when its range had been replaced (MarkChanged).
  bool Withdraw(int i) {
    slots_[i].start.store(0, std::memory_order_release);
    const bool changed = Changed(i);
    slots_[i].taken.store(false, std::memory_order_release);
    return changed;
  }

  // For the fault handler: the published range that holds `address`.
  bool Find(std::uintptr_t address, Range& found) const {
    for (int i = 0; i < kSlots; ++i) {
      const Slot& slot = slots_[i];
      const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
      if (start == 0) continue;
      const std::size_t length = slot.length.load(std::memory_order_acquire);
      if (slot.start.load(std::memory_order_acquire) != start) continue;
      if (address < start || address - start >= length) continue;
      found = {i, start, length};
      return true;
    }
    return false;
  }

  // The handler replaced the range's pages: what is read from it is not the file's.
  void MarkChanged(int i) { slots_[i].changed.store(true, std::memory_order_release); }
  bool Changed(int i) const { return slots_[i].changed.load(std::memory_order_acquire); }

 private:
  struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> changed{false};
  };
  static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free &&
                    std::atomic<bool>::is_always_lock_free,
                "fault handlers need lock-free atomics");

  Slot slots_[kSlots];
};

}  // namespace zumt::spreadsheet
