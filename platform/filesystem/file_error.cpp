// The kinds of file errors from errno values and from Windows system error codes.
#include "platform/filesystem/file_error.h"

#include <cerrno>

namespace zumt::filesystem {

FileErrorKind KindOfErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return FileErrorKind::AccessDenied;
    case ENOENT:
      return FileErrorKind::NotFound;
    case ENOTDIR:
      return FileErrorKind::InvalidName;
    case EMFILE:
    case ENFILE:
      return FileErrorKind::TooManyOpenFiles;
    default:
      return FileErrorKind::Other;
  }
}

FileErrorKind KindOfWindowsError(std::uint32_t error) {
  // The values of the ERROR_* names in the Windows system error code list.
  switch (error) {
    case 2:  // ERROR_FILE_NOT_FOUND
      return FileErrorKind::NotFound;
    case 3:    // ERROR_PATH_NOT_FOUND: a folder on the way is missing
    case 123:  // ERROR_INVALID_NAME: characters no file name may hold
    case 161:  // ERROR_BAD_PATHNAME
    case 267:  // ERROR_DIRECTORY: a file where a folder should be
      return FileErrorKind::InvalidName;
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return FileErrorKind::TooManyOpenFiles;
    case 5:   // ERROR_ACCESS_DENIED (a read-only file, a folder, no permission)
    case 19:  // ERROR_WRITE_PROTECT: a read-only medium
      return FileErrorKind::AccessDenied;
    default:  // ERROR_SHARING_VIOLATION (32), ERROR_LOCK_VIOLATION (33), ERROR_DISK_FULL (112) ...
      return FileErrorKind::Other;
  }
}

}  // namespace zumt::filesystem
