// CollectWorkbooks on Windows: FindFirstFileExW with an explicit stack, no reparse points followed.
#include <windows.h>

#include <algorithm>

#include "platform/filesystem/folder_walk.h"
#include "platform/filesystem/path_parts.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {
namespace {

constexpr PathStyle kStyle = PathStyle::Windows;

// "forms\" and "forms" give the same paths; a root ("C:\", "\") and a bare
// drive ("C:") stay themselves.
std::string WalkRoot(std::string folder) {
  while (folder.size() > 1 && IsSeparator(folder.back(), kStyle) && !(folder.size() == 3 && folder[1] == ':'))
    folder.pop_back();
  return folder;
}

// What goes before an entry's name: the folder and a "\" unless the folder
// already ends in a separator or is a bare drive.
std::string EntryPrefix(const std::string& dir) {
  if (dir.empty() || IsSeparator(dir.back(), kStyle) || (dir.size() == 2 && dir[1] == ':')) return dir;
  return dir + '\\';
}

// Reads one folder: its subfolders onto `pending`, its workbooks onto `out`.
// Returns 0, or the error that stopped the reading.
DWORD ReadFolder(const std::string& dir, std::vector<std::string>& pending, std::vector<std::string>& out) {
  const std::string prefix = EntryPrefix(dir);
  const std::wstring pattern = text::Utf8ToWide(prefix + "*");
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;  // an empty drive root has not even "."
  }
  DWORD error = 0;
  for (bool more = true; more; more = FindNextFileW(find, &entry) != 0 || (error = GetLastError(), false)) {
    const std::wstring_view wideName = entry.cFileName;
    if (wideName == L"." || wideName == L"..") continue;
    const std::string name = text::WideToUtf8(wideName);
    const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool reparse = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folder) {
      // A junction or a link to a folder is neither walked nor a workbook.
      if (!reparse) pending.push_back(prefix + name);
    } else if (HasWorkbookExtension(name)) {
      out.push_back(prefix + name);
    }
  }
  FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

}  // namespace

void CollectWorkbooks(const std::string& folder, std::vector<std::string>& out,
                      const std::function<void(const std::string& folder, int error)>& unreadable) {
  const std::size_t first = out.size();
  // An explicit stack: a deep tree cannot exhaust the call stack.
  std::vector<std::string> pending = {WalkRoot(folder)};
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    const DWORD error = ReadFolder(dir, pending, out);
    if (error != 0) unreadable(dir, static_cast<int>(error));
  }
  // std::string compares as memcmp does: byte order, unsigned.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

std::string FolderErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || !text) return "error " + std::to_string(error);
  std::wstring_view message(text, n);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                              message.back() == L'.'))
    message.remove_suffix(1);
  std::string utf8 = text::WideToUtf8(message);
  LocalFree(text);
  return utf8;
}

}  // namespace zumt::filesystem
