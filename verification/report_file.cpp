// ReportFile: the report file opened (new or appended to), written whole, its errors explained.
#include "verification/report_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/filesystem/write_all.h"
#include "platform/text/codepage.h"

namespace zumt {
namespace {

// True when the directory part of `path` exists as a directory.
bool DirectoryExists(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (dir.empty()) dir = "/";
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ReportErrorMessage(int error, bool appending, const std::string& path) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
    case ENOENT:
      // Appending: a missing report, unless its directory is missing too.
      return appending && DirectoryExists(path) ? "File not found" : "Invalid filename";
    case ENOTDIR:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(error);
  }
}

ReportFile::ReportFile(const std::string& path, Mode mode) : path_(path), mode_(mode) {
  // O_NONBLOCK keeps a FIFO without a reader from hanging the open; it is
  // cleared again at once. Nothing is cut before the lock is held, so an
  // entry that another instance is writing is not cut short.
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= mode == Mode::Create ? O_CREAT : O_APPEND;
  do {
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) Fail(errno);
  const int status = ::fcntl(fd_, F_GETFL);
  if (status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) < 0) Fail(errno);
  // Another writer holding the lock is an error, not a wait.
  int locked;
  do {
    locked = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (locked < 0 && errno == EINTR);
  if (locked < 0) Fail(errno);
  if (mode == Mode::Create) {
    struct stat st {};
    if (::fstat(fd_, &st) < 0) Fail(errno);
    // Only a regular file can be cut (a device or FIFO is written as is).
    // The new entry is written from the start of the old report, which is
    // then cut where the entry ends: the file holds the entry alone, as if
    // it had been emptied first. Emptying a file whose last contents are
    // still being written back costs some file systems milliseconds (ext4
    // flushes them first), far more than the whole entry.
    cutAtEnd_ = S_ISREG(st.st_mode);
  }
}

bool ReportFile::CutAtEnd() {
  if (!cutAtEnd_) return true;
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  return end >= 0 && ::ftruncate(fd_, end) == 0;
}

ReportFile::~ReportFile() {
  if (fd_ < 0) return;
  // An error interrupted the entry: its lines go out unchecked (a second
  // error would hide the first), nothing of an older report is left after
  // them, then closing releases the lock.
  (void)filesystem::WriteAll(fd_, entry_);
  (void)CutAtEnd();
  ::close(fd_);
}

void ReportFile::Fail(int error) {
  if (fd_ >= 0) {
    (void)CutAtEnd();  // what a failing write left stays, nothing after it
    ::close(fd_);
    fd_ = -1;
  }
  throw ReportFileError(ReportErrorMessage(error, mode_ == Mode::Append, path_), error);
}

void ReportFile::WriteAll(const std::string& bytes) {
  if (fd_ < 0) throw ReportFileError("I/O error " + std::to_string(EBADF), EBADF);
  if (!filesystem::WriteAll(fd_, bytes)) Fail(errno);
}

void AppendReportLine(std::string& lines, std::string_view utf8) {
  text::AppendUtf8AsCp1251(lines, utf8);
  lines += "\r\n";
}

void ReportFile::AddLine(std::string_view utf8) { AppendReportLine(entry_, utf8); }

void ReportFile::Close() {
  if (fd_ < 0) return;
  WriteAll(entry_);
  entry_.clear();
  if (!CutAtEnd()) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  // close() is not retried on EINTR: the descriptor is gone either way.
  if (::close(fd) < 0) {
    const int error = errno;
    if (error != EINTR) throw ReportFileError(ReportErrorMessage(error, false, path_), error);
  }
}

}  // namespace zumt
