// MappedFile on Windows: MapViewOfFile, with an in-page error (a share gone away) turned into zero pages and
// a note.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/spreadsheet/kit/mapped_file.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/text/wide_text.h"

namespace zumt::spreadsheet {

namespace {

constexpr std::uint64_t kMaxFileSize = 512u << 20;

// The guarded views, in a fixed table that the exception handler reads
// without locks or allocation (it may run on any thread). A slot is
// published by storing its start last and withdrawn by clearing the start
// first; the handler reads the start on both sides of the length.
struct GuardSlot {
  std::atomic<bool> taken{false};
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
  std::atomic<int> changed{0};  // the view was replaced by zero pages
};

constexpr int kSlots = 256;  // far more than are ever mapped at once
GuardSlot slots[kSlots];
std::once_flag installed;

// An in-page error inside a guarded view: the view is given up and the same
// addresses become committed zero pages, over which the faulting read runs
// again. The rest of the view cannot be kept (a view is unmapped whole);
// what was read before stays valid, what is read after is zeros, and the
// note makes the reader discard it all.
LONG CALLBACK OnInPageError(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
  for (GuardSlot& slot : slots) {
    const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
    if (start == 0) continue;
    const std::size_t length = slot.length.load(std::memory_order_acquire);
    if (slot.start.load(std::memory_order_acquire) != start) continue;
    if (address < start || address - start >= length) continue;
    if (slot.changed.load(std::memory_order_relaxed) != 0) break;  // zero pages cannot fail
    void* base = reinterpret_cast<void*>(start);
    if (!UnmapViewOfFile(base)) break;
    // Nothing else runs between the two calls on this thread; another
    // thread could take the addresses in between, and then the fault stays
    // the program's.
    if (VirtualAlloc(base, length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != base) break;
    slot.changed.store(1, std::memory_order_release);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

int Guard(const std::uint8_t* data, std::size_t size) {
  std::call_once(installed, [] { AddVectoredExceptionHandler(1, OnInPageError); });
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

// Withdraws the slot; true when its view had been replaced by zero pages.
bool Unguard(int i) {
  slots[i].start.store(0, std::memory_order_release);
  const bool changed = slots[i].changed.load(std::memory_order_acquire) != 0;
  slots[i].taken.store(false, std::memory_order_release);
  return changed;
}

// Closes a handle when it goes out of scope.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

MappedFile::MappedFile(const std::string& path) : path_(path) {
  const std::wstring wide = text::Utf8ToWide(path);
  // Other programs may go on reading, writing and renaming the file.
  const HandleCloser file{CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    throw SpreadsheetError(missing ? ErrorKind::Missing : ErrorKind::Unreadable, "cannot open file " + path);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file.handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw SpreadsheetError(ErrorKind::Unreadable, "not a regular file: " + path);
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > kMaxFileSize)
    throw SpreadsheetError(ErrorKind::Unreadable,
                           "file too large: " + std::to_string(size) + " bytes (the limit is 512 MB)");
  size_ = static_cast<std::size_t>(size);
  if (size_ == 0) return;  // an empty file cannot be mapped, and needs no mapping
  const HandleCloser mapping{CreateFileMappingW(file.handle, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  void* view = mapping.handle ? MapViewOfFile(mapping.handle, FILE_MAP_READ, 0, 0, size_) : nullptr;
  if (!view) throw SpreadsheetError(ErrorKind::Unreadable, "cannot read file " + path);
  data_ = static_cast<const std::uint8_t*>(view);
  guard_ = Guard(data_, size_);
  // The view keeps the mapping and the file open.
}

MappedFile::~MappedFile() {
  const bool replaced = guard_ >= 0 && Unguard(guard_);
  if (!data_) return;
  void* base = const_cast<std::uint8_t*>(data_);
  if (replaced)
    VirtualFree(base, 0, MEM_RELEASE);
  else
    UnmapViewOfFile(base);
}

void MappedFile::ThrowIfChanged() const {
  if (guard_ >= 0 && slots[guard_].changed.load(std::memory_order_acquire) != 0)
    throw SpreadsheetError(ErrorKind::Changed, "the file changed while it was read: " + path_);
}

}  // namespace zumt::spreadsheet
