// MappedFile on POSIX: mmap, with SIGBUS from a file that shrinks turned into zero pages and a note.
#include "platform/spreadsheet/kit/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet {

namespace {

constexpr std::uint64_t kMaxFileSize = 512u << 20;

// The guarded mappings, in a fixed table that the signal handler can read
// without locks or allocation. A slot is published by storing its start
// last and withdrawn by clearing the start first; the handler reads the
// start on both sides of the length, so that it never pairs one mapping's
// start with another's length.
struct GuardSlot {
  std::atomic<bool> taken{false};
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
  std::atomic<int> changed{0};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

// Far more than are ever mapped at once (one per workbook being read); a
// mapping that finds no free slot is read unguarded.
constexpr int kSlots = 256;
GuardSlot slots[kSlots];
struct sigaction previousAction {};
std::uintptr_t pageMask = 0;
std::once_flag installed;

void OnBusError(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0) {  // raised by a fault, not sent by a process
    for (GuardSlot& slot : slots) {
      const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
      if (start == 0) continue;
      const std::size_t length = slot.length.load(std::memory_order_acquire);
      if (slot.start.load(std::memory_order_acquire) != start) continue;
      if (address < start || address - start >= length) continue;
      // The faulting page and all after it up to the mapping's end become
      // zero pages of our own; the faulting read then runs again over them.
      const std::uintptr_t page = address & pageMask;
      void* zeros = mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (zeros == MAP_FAILED) break;
      slot.changed.store(1, std::memory_order_relaxed);
      return;
    }
  }
  // Not a page of ours: the program's own disposition takes the signal, on
  // the faulting read's second run or, for a sent signal, raised again.
  sigaction(SIGBUS, &previousAction, nullptr);
  if (info->si_code <= 0) raise(SIGBUS);
}

void InstallHandler() {
  pageMask = ~(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previousAction);
}

int Guard(const std::uint8_t* data, std::size_t size) {
  std::call_once(installed, InstallHandler);
  for (int i = 0; i < kSlots; ++i) {
    GuardSlot& slot = slots[i];
    bool expected = false;
    if (!slot.taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) continue;
    slot.changed.store(0, std::memory_order_relaxed);
    slot.length.store(size, std::memory_order_release);
    slot.start.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

void Unguard(int i) {
  slots[i].start.store(0, std::memory_order_release);
  slots[i].taken.store(false, std::memory_order_release);
}

}  // namespace

MappedFile::MappedFile(const std::string& path) : path_(path) {
  // Non-blocking, so that a FIFO given as a workbook does not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    throw SpreadsheetError(errno == ENOENT || errno == ENOTDIR ? ErrorKind::Missing : ErrorKind::Unreadable,
                           "cannot open file " + path);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw SpreadsheetError(ErrorKind::Unreadable, "not a regular file: " + path);
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
    ::close(fd);
    throw SpreadsheetError(ErrorKind::Unreadable, "file too large: " + std::to_string(st.st_size) + " bytes (the limit is 512 MB)");
  }
  size_ = static_cast<std::size_t>(st.st_size);
  if (size_ > 0) {
    void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      throw SpreadsheetError(ErrorKind::Unreadable, "cannot read file " + path);
    }
    data_ = static_cast<const std::uint8_t*>(p);
    guard_ = Guard(data_, size_);
  }
  ::close(fd);  // the mapping keeps the file
}

MappedFile::~MappedFile() {
  if (guard_ >= 0) Unguard(guard_);
  if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
}

void MappedFile::ThrowIfChanged() const {
  if (guard_ >= 0 && slots[guard_].changed.load(std::memory_order_relaxed) != 0)
    throw SpreadsheetError(ErrorKind::Changed, "the file changed while it was read: " + path_);
}

}  // namespace zumt::spreadsheet
