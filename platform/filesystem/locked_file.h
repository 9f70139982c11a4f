// LockedFile: a file written by one writer at a time, opened anew (or appended to) and closed between uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/filesystem/file_error.h"

namespace zumt::filesystem {

// A file held open for writing while other programs may read it but not
// write it: on POSIX with an exclusive advisory lock (a writer that locks
// too is refused), on Windows with read sharing only (a program that has
// it open for writing keeps it from being opened, and is kept out while it
// is). Writes are always binary. Every operation says how it failed; a
// failed Open leaves the object closed, and the destructor closes what is
// still open, releasing the lock.
class LockedFile {
 public:
  enum class Mode {
    Create,  // the file is created, or written over from its start (see CutAtEnd)
    Append,  // the file must exist; writes go to its end
  };

  LockedFile() = default;
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens `path` (UTF-8). Nothing is cut before the lock is held, so the
  // entry that another writer is writing is never cut short.
  std::optional<FileFailure> Open(const std::string& path, Mode mode);
  // Writes all of `bytes`, continuing after a short write.
  std::optional<FileFailure> Write(std::string_view bytes);
  // Create mode, on a regular file: cuts the file where writing stands, so
  // that it holds what was written since Open and nothing of what it held
  // before. Cutting an old file at the end rather than emptying it first
  // spares file systems that flush a file's last contents before emptying it.
  std::optional<FileFailure> CutAtEnd();
  // Closes the file, releasing the lock.
  std::optional<FileFailure> Close();
  bool IsOpen() const { return handle_ != kClosed; }

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a descriptor on POSIX, a HANDLE on Windows
  bool cutAtEnd_ = false;
};

}  // namespace zumt::filesystem
