// CollectWorkbooks on POSIX: readdir with an explicit stack, no links to folders followed.
#include "platform/filesystem/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zumt::filesystem {
namespace {

// Whether an entry is a folder to descend into: only a real directory (a
// link to one is not followed). d_type answers without a system call on
// most file systems; where it says "unknown", lstat does.
bool IsFolder(const std::string& path, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether a link (or an entry of unknown kind) names a folder once followed:
// such a name ending in ".xls" is not a workbook.
bool LeadsToFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void CollectWorkbooks(const std::string& folder, std::vector<std::string>& out,
                      const std::function<void(const std::string& folder, int error)>& unreadable) {
  // "forms/" and "forms" give the same paths; "/" stays itself.
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::size_t first = out.size();
  // An explicit stack: a deep tree cannot exhaust the call stack.
  std::vector<std::string> pending = {root};
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) {
      unreadable(dir, errno);
      continue;
    }
    const std::string prefix = dir == "/" ? dir : dir + "/";
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(stream);
      if (!entry) {
        if (errno != 0) unreadable(dir, errno);
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = prefix + std::string(name);
      if (IsFolder(path, *entry)) {
        pending.push_back(std::move(path));
      } else if (HasWorkbookExtension(name)) {
        const bool maybeFolder = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (!maybeFolder || !LeadsToFolder(path)) out.push_back(std::move(path));
      }
    }
    ::closedir(stream);
  }
  // std::string compares as memcmp does: byte order, unsigned.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

std::string FolderErrorText(int error) { return std::strerror(error); }

}  // namespace zumt::filesystem
