// NativePathStyle on Windows: "\" and "/", drives and UNC roots.
#include "platform/filesystem/path_parts.h"

namespace zumt::filesystem {

PathStyle NativePathStyle() { return PathStyle::Windows; }

}  // namespace zumt::filesystem
