// The report-file error messages by system error: errno values and Windows
// system error codes, on every platform (the mappings are plain numbers).
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/filesystem/file_error.h"
#include "verification/report_file.h"

namespace zumt {
namespace {

using filesystem::KindOfErrno;
using filesystem::KindOfWindowsError;

TEST(ReportErrorMessage, ByWindowsErrorCode) {
  struct Case {
    std::uint32_t code;
    const char* message;
  } cases[] = {
      {2, "File not found"},       // ERROR_FILE_NOT_FOUND: appending to a vanished report
      {3, "Invalid filename"},     // ERROR_PATH_NOT_FOUND: its folder is missing
      {123, "Invalid filename"},   // ERROR_INVALID_NAME
      {161, "Invalid filename"},   // ERROR_BAD_PATHNAME
      {267, "Invalid filename"},   // ERROR_DIRECTORY
      {4, "Too many open files"},  // ERROR_TOO_MANY_OPEN_FILES
      {5, "File access denied"},   // ERROR_ACCESS_DENIED: read-only file, a folder, no permission
      {19, "File access denied"},  // ERROR_WRITE_PROTECT
      {32, "I/O error 32"},        // ERROR_SHARING_VIOLATION: another program writes the report
      {33, "I/O error 33"},        // ERROR_LOCK_VIOLATION
      {112, "I/O error 112"},      // ERROR_DISK_FULL
      {1117, "I/O error 1117"},    // ERROR_IO_DEVICE
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportErrorMessage({KindOfWindowsError(c.code), static_cast<int>(c.code)}), c.message)
        << c.code;
}

TEST(ReportErrorMessage, ByErrno) {
  // Errors that are awkward to cause for real; the others are caused in the
  // report file's own tests.
  struct Case {
    int error;
    std::string message;
  } cases[] = {
      {EROFS, "File access denied"},   {EPERM, "File access denied"},
      {EACCES, "File access denied"},  {ENFILE, "Too many open files"},
      {EMFILE, "Too many open files"}, {ENOTDIR, "Invalid filename"},
      {ENOENT, "File not found"},      {EIO, "I/O error " + std::to_string(EIO)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportErrorMessage({KindOfErrno(c.error), c.error}), c.message) << c.error;
}

}  // namespace
}  // namespace zumt
