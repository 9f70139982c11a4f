// NativePathStyle on POSIX: "/" only.
#include "platform/filesystem/path_parts.h"

namespace zumt::filesystem {

PathStyle NativePathStyle() { return PathStyle::Posix; }

}  // namespace zumt::filesystem
