// ShortDirectoryForm: the short form of a directory path.
#pragma once

#include <string>

namespace zumt::filesystem {

// The short (8.3) form of a directory path, or the empty string when the
// path names no existing directory. On Windows, the form the file system
// gives (a folder that has no short name keeps its long one, and a root
// keeps its separator: "C:\"). Linux file systems have no 8.3 names, so
// there it is the directory unchanged.
std::string ShortDirectoryForm(const std::string& directory);

}  // namespace zumt::filesystem
