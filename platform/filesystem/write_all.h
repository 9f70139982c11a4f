// WriteAll: a whole buffer written to a file descriptor, whatever the size of each write.
#pragma once

#include <string_view>

namespace zumt::filesystem {

// Writes all of `bytes` to `fd`, continuing after a short write and after a
// write that a signal interrupted (EINTR). False, with errno set, when a
// write fails; a write that takes nothing counts as EIO, so that a device
// that stops accepting bytes cannot keep the loop turning.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace zumt::filesystem
