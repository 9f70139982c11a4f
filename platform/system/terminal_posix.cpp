// IsTerminal and TerminalColumns on POSIX: isatty and the TIOCGWINSZ ioctl.
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system/terminal.h"

namespace zumt::system {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::size_t TerminalColumns(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace zumt::system
