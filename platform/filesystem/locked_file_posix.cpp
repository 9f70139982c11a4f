// LockedFile on POSIX: open(2) with an exclusive flock, the file cut with ftruncate.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/filesystem/locked_file.h"
#include "platform/filesystem/path_parts.h"
#include "platform/filesystem/write_all.h"

namespace zumt::filesystem {
namespace {

// True when the folder part of `path` exists as a folder.
bool FolderExists(const std::string& path) {
  std::string dir = ParentFolder(path, PathStyle::Posix);
  if (dir.empty()) dir = ".";
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileFailure Failure(int error) { return {KindOfErrno(error), error}; }

}  // namespace

LockedFile::~LockedFile() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

std::optional<FileFailure> LockedFile::Open(const std::string& path, Mode mode) {
  if (handle_ != kClosed) (void)Close();
  // O_NONBLOCK keeps a FIFO without a reader from hanging the open; it is
  // cleared again at once.
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= mode == Mode::Create ? O_CREAT : O_APPEND;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    FileFailure failure = Failure(error);
    // A missing report is "not found" only when appending to it in a
    // folder that exists; otherwise it is the folder that is missing.
    if (error == ENOENT && (mode == Mode::Create || !FolderExists(path)))
      failure.kind = FileErrorKind::InvalidName;
    return failure;
  }
  handle_ = fd;
  const auto fail = [this](int error) {
    ::close(static_cast<int>(handle_));
    handle_ = kClosed;
    return Failure(error);
  };
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) return fail(errno);
  // Another writer holding the lock is an error, not a wait.
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked < 0 && errno == EINTR);
  if (locked < 0) return fail(errno);
  cutAtEnd_ = false;
  if (mode == Mode::Create) {
    struct stat st {};
    if (::fstat(fd, &st) < 0) return fail(errno);
    // Only a regular file can be cut (a device or FIFO is written as is).
    cutAtEnd_ = S_ISREG(st.st_mode);
  }
  return std::nullopt;
}

std::optional<FileFailure> LockedFile::Write(std::string_view bytes) {
  if (handle_ == kClosed) return Failure(EBADF);
  if (!WriteAll(static_cast<int>(handle_), bytes)) return Failure(errno);
  return std::nullopt;
}

std::optional<FileFailure> LockedFile::CutAtEnd() {
  if (handle_ == kClosed) return Failure(EBADF);
  if (!cutAtEnd_) return std::nullopt;
  const int fd = static_cast<int>(handle_);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(fd, end) != 0) return Failure(errno);
  return std::nullopt;
}

std::optional<FileFailure> LockedFile::Close() {
  if (handle_ == kClosed) return std::nullopt;
  const int fd = static_cast<int>(handle_);
  handle_ = kClosed;
  // close() is not retried on EINTR: the descriptor is gone either way.
  if (::close(fd) < 0 && errno != EINTR) return Failure(errno);
  return std::nullopt;
}

}  // namespace zumt::filesystem
