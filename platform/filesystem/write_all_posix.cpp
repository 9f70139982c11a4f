// WriteAll on POSIX: a whole buffer written to a file descriptor, whatever the size of each write.
#include "platform/filesystem/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zumt::filesystem {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int CreateOutputFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
}

bool CloseOutputFile(int fd) { return ::close(fd) == 0; }

}  // namespace zumt::filesystem
