// LockedFile on Windows: CreateFileW with read sharing only, the file cut with SetEndOfFile.
#include <windows.h>

#include "platform/filesystem/locked_file.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

FileFailure Failure(DWORD error) { return {KindOfWindowsError(error), static_cast<int>(error)}; }

}  // namespace

LockedFile::~LockedFile() {
  if (handle_ != kClosed) CloseHandle(AsHandle(handle_));
}

std::optional<FileFailure> LockedFile::Open(const std::string& path, Mode mode) {
  if (handle_ != kClosed) (void)Close();
  const std::wstring wide = text::Utf8ToWide(path);
  // Read sharing only: other programs may read the report while an entry is
  // written, none may write it; one that writes it already makes this fail
  // with a sharing violation. OPEN_ALWAYS rather than CREATE_ALWAYS: an
  // older report is cut only at the entry's end (CutAtEnd).
  const HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  mode == Mode::Create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(GetLastError());
  handle_ = reinterpret_cast<std::intptr_t>(file);
  cutAtEnd_ = mode == Mode::Create && GetFileType(file) == FILE_TYPE_DISK;
  if (mode == Mode::Append) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_END)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      handle_ = kClosed;
      return Failure(error);
    }
  }
  return std::nullopt;
}

std::optional<FileFailure> LockedFile::Write(std::string_view bytes) {
  if (handle_ == kClosed) return Failure(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), bytes.data(), chunk, &written, nullptr)) return Failure(GetLastError());
    if (written == 0) return Failure(ERROR_WRITE_FAULT);  // a device that takes nothing
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

std::optional<FileFailure> LockedFile::CutAtEnd() {
  if (handle_ == kClosed) return Failure(ERROR_INVALID_HANDLE);
  if (cutAtEnd_ && !SetEndOfFile(AsHandle(handle_))) return Failure(GetLastError());
  return std::nullopt;
}

std::optional<FileFailure> LockedFile::Close() {
  if (handle_ == kClosed) return std::nullopt;
  const HANDLE file = AsHandle(handle_);
  handle_ = kClosed;
  if (!CloseHandle(file)) return Failure(GetLastError());
  return std::nullopt;
}

}  // namespace zumt::filesystem
