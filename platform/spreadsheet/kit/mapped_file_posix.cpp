// MappedFile on POSIX: mmap, with SIGBUS from a file that shrinks turned into zero pages and a note.
#include "platform/spreadsheet/kit/mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/spreadsheet/kit/guard_table.h"
#include "platform/spreadsheet/spreadsheet_error.h"

namespace zumt::spreadsheet {

namespace {

constexpr std::uint64_t kMaxFileSize = 512u << 20;

// The guarded mappings.
GuardTable guards;
struct sigaction previousAction {};
std::uintptr_t pageMask = 0;
std::once_flag installed;

void OnBusError(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  GuardTable::Range range;
  if (info->si_code > 0 && guards.Find(address, range)) {  // raised by a fault, not sent by a process
    // The faulting page and all after it up to the mapping's end become
    // zero pages of our own; the faulting read then runs again over them.
    const std::uintptr_t page = address & pageMask;
    void* zeros = mmap(reinterpret_cast<void*>(page), range.start + range.length - page, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      guards.MarkChanged(range.slot);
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
  return guards.Publish(data, size);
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
  if (guard_ >= 0) guards.Withdraw(guard_);
  if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
}

void MappedFile::ThrowIfChanged() const {
  if (guard_ >= 0 && guards.Changed(guard_))
    throw SpreadsheetError(ErrorKind::Changed, "the file changed while it was read: " + path_);
}

}  // namespace zumt::spreadsheet
