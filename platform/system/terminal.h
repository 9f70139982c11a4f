// IsTerminal and TerminalColumns: whether a descriptor is a terminal (a console), and how wide it is.
#pragma once

#include <cstddef>

namespace zumt::system {

// Whether the C runtime descriptor `fd` is a terminal that takes the line
// controls a progress line uses ("\r", ESC [ K). On Windows a console, with
// its virtual terminal processing switched on here; a console that has none
// does not count (nor does the NUL device, which the C runtime calls a
// terminal).
bool IsTerminal(int fd);

// The columns of the terminal on `fd`, or 80 when it does not say.
std::size_t TerminalColumns(int fd);

}  // namespace zumt::system
