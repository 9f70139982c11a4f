// MappedFile on Windows: MapViewOfFile, with an in-page error (a share gone away) turned into zero pages and
// a note.
#include <windows.h>

#include <mutex>

#include "platform/spreadsheet/kit/guard_table.h"
#include "platform/spreadsheet/kit/mapped_file.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/text/wide_text.h"

namespace zumt::spreadsheet {

namespace {

constexpr std::uint64_t kMaxFileSize = 512u << 20;

// The guarded views.
GuardTable guards;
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
  GuardTable::Range range;
  // A range already replaced by zero pages cannot fail: not ours.
  if (!guards.Find(address, range) || guards.Changed(range.slot)) return EXCEPTION_CONTINUE_SEARCH;
  void* base = reinterpret_cast<void*>(range.start);
  if (!UnmapViewOfFile(base)) return EXCEPTION_CONTINUE_SEARCH;
  // Nothing else runs between the two calls on this thread; another thread
  // could take the addresses in between, and then the fault stays the
  // program's.
  if (VirtualAlloc(base, range.length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != base)
    return EXCEPTION_CONTINUE_SEARCH;
  guards.MarkChanged(range.slot);
  return EXCEPTION_CONTINUE_EXECUTION;
}

int Guard(const std::uint8_t* data, std::size_t size) {
  std::call_once(installed, [] { AddVectoredExceptionHandler(1, OnInPageError); });
  return guards.Publish(data, size);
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
  const bool replaced = guard_ >= 0 && guards.Withdraw(guard_);
  if (!data_) return;
  void* base = const_cast<std::uint8_t*>(data_);
  if (replaced)
    VirtualFree(base, 0, MEM_RELEASE);
  else
    UnmapViewOfFile(base);
}

void MappedFile::ThrowIfChanged() const {
  if (guard_ >= 0 && guards.Changed(guard_))
    throw SpreadsheetError(ErrorKind::Changed, "the file changed while it was read: " + path_);
}

}  // namespace zumt::spreadsheet
