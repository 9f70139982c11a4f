// Path splitting and joining for POSIX and Windows paths: separators, roots, directory and file name.
#pragma once

#include <string>
#include <string_view>

namespace zumt::filesystem {

// How a path is written. POSIX: "/" separates and a leading "/" makes it
// absolute. Windows: "\" and "/" both separate; "C:\..." (or "C:/...") and
// UNC paths ("\\server\share\...") are absolute, and a drive's colon ends a
// directory part too ("C:form.xls"). Both styles can be split anywhere, so
// that either is tested on every platform; the programs use NativePathStyle().
enum class PathStyle { Posix, Windows };

// The style of the platform the program runs on.
PathStyle NativePathStyle();

bool IsSeparator(char c, PathStyle style);
// "/" on POSIX, "\" on Windows: what the program puts between a folder and a name.
char PreferredSeparator(PathStyle style);

// A document's path cut where the file name begins. `fileName` is everything
// after the last separator (or, on Windows, the last drive colon). The
// directory is everything before it, its trailing separator dropped unless
// that would leave no folder at all: a root keeps its separator ("/", and
// on Windows "C:\" and "\" for the current drive's root). On Windows a
// separator after another one stays too ("a\\b.xls" -> "a\\"), as does a
// bare drive ("C:b.xls" -> "C:"). No separator: the directory is empty.
struct PathParts {
  std::string directory;
  std::string fileName;
};
PathParts SplitPath(std::string_view path, PathStyle style);

// The folder that holds `path`, without a trailing separator except for a
// root; empty when the path names no folder.
std::string ParentFolder(std::string_view path, PathStyle style);

// `folder`, a separator unless it ends in one already, and `name`.
std::string JoinPath(std::string_view folder, std::string_view name, PathStyle style);

// Whether the path is absolute: POSIX "/..."; Windows "C:\...", "C:/...",
// "\\server\share..." or "//server/share...".
bool IsAbsolutePath(std::string_view path, PathStyle style);

// Whether the path names a folder besides the file name (a separator, or
// on Windows a drive colon).
bool HasDirectoryPart(std::string_view path, PathStyle style);

}  // namespace zumt::filesystem
