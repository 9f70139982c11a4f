// Path splitting and joining for POSIX and Windows paths, whichever platform runs it.
#include "platform/filesystem/path_parts.h"

namespace zumt::filesystem {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the file name begins: one past the last separator (or drive colon).
std::size_t NameStart(std::string_view path, PathStyle style) {
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (IsSeparator(c, style) || (style == PathStyle::Windows && c == ':')) return i;
  }
  return 0;
}

}  // namespace

bool IsSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

char PreferredSeparator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

PathParts SplitPath(std::string_view path, PathStyle style) {
  const std::size_t start = NameStart(path, style);
  PathParts parts;
  parts.fileName = std::string(path.substr(start));
  std::string_view directory = path.substr(0, start);
  // The trailing separator goes unless it is all there is (a root); on
  // Windows it stays after a drive colon or another separator as well.
  if (directory.size() >= 2 && IsSeparator(directory.back(), style)) {
    const char before = directory[directory.size() - 2];
    const bool keep = style == PathStyle::Windows && (IsSeparator(before, style) || before == ':');
    if (!keep) directory.remove_suffix(1);
  }
  parts.directory = std::string(directory);
  return parts;
}

std::string ParentFolder(std::string_view path, PathStyle style) { return SplitPath(path, style).directory; }

std::string JoinPath(std::string_view folder, std::string_view name, PathStyle style) {
  std::string joined(folder);
  if (!joined.empty() && !IsSeparator(joined.back(), style)) joined += PreferredSeparator(style);
  joined += name;
  return joined;
}

bool IsAbsolutePath(std::string_view path, PathStyle style) {
  if (style == PathStyle::Posix) return path.starts_with('/');
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2], style))
    return true;
  return path.size() >= 2 && IsSeparator(path[0], style) && IsSeparator(path[1], style);
}

bool HasDirectoryPart(std::string_view path, PathStyle style) { return NameStart(path, style) > 0; }

}  // namespace zumt::filesystem
