// WriteAll: a whole buffer written to a file descriptor, whatever the size of each write; output files made and closed.
#pragma once

#include <string>
#include <string_view>

namespace zumt::filesystem {

// Writes all of `bytes` to `fd` (on Windows a C runtime descriptor, always
// binary), continuing after a short write and after a write that a signal
// interrupted (EINTR). False, with errno set, when a write fails; a write
// that takes nothing counts as EIO, so that a device that stops accepting
// bytes cannot keep the loop turning.
bool WriteAll(int fd, std::string_view bytes);

// The descriptors of standard output and standard error.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Creates the file at `path` (UTF-8) for writing, or empties it, in binary
// and not inherited by programs started later. The descriptor, or -1 with
// errno set.
int CreateOutputFile(const std::string& path);

// Closes a descriptor of CreateOutputFile. False, with errno set, when the
// system reports a failure (data that could not be written back).
bool CloseOutputFile(int fd);

}  // namespace zumt::filesystem
