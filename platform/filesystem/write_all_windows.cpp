// WriteAll on Windows: a whole buffer written to a C runtime descriptor, whatever the size of each write.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/filesystem/write_all.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
    const int n = ::_write(fd, bytes.data(), chunk);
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
  const std::wstring wide = text::Utf8ToWide(path);
  return ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

bool CloseOutputFile(int fd) { return ::_close(fd) == 0; }

}  // namespace zumt::filesystem
