// FileFailure: a failed file operation as a kind the program names, with the system's own error number.
#pragma once

#include <cstdint>

namespace zumt::filesystem {

// What went wrong, in the terms the report's messages use.
enum class FileErrorKind {
  AccessDenied,      // writing is refused (permissions, a read-only file or medium)
  NotFound,          // the file is missing although its folder exists
  InvalidName,       // the folder is missing, or the name cannot name a file
  TooManyOpenFiles,  // no file handle is left
  Other,             // anything else: told by its number
};

struct FileFailure {
  FileErrorKind kind;
  int code;  // errno on POSIX, the GetLastError code on Windows
};

// The kind of an errno value. ENOENT is NotFound: whether the folder is
// missing too is for the caller to tell (it then makes it InvalidName).
FileErrorKind KindOfErrno(int error);

// The kind of a Windows system error code. Plain numbers, so that the
// mapping can be tested on every platform.
FileErrorKind KindOfWindowsError(std::uint32_t error);

}  // namespace zumt::filesystem
