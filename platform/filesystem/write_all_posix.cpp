// WriteAll: a whole buffer written to a file descriptor, whatever the size of each write.
#include "platform/filesystem/write_all.h"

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

}  // namespace zumt::filesystem
