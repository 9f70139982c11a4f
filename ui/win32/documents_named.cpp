// DocumentsNamed and StartDocuments: the documents that dropped or given files and folders stand for.
#include "ui/win32/documents_named.h"

#include <windows.h>

#include "platform/filesystem/folder_walk.h"
#include "platform/text/wide_text.h"

namespace zumt::win32 {
namespace {

std::wstring FullPath(const std::wstring& path) {
  // Asked with no buffer, GetFullPathNameW returns the room needed, NUL included; the second call
  // returns the length without it. For "a.xls" in C:\work this gives 14, then 13.
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  // On failure, or if the path has grown between the calls, the path as given is kept.
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return full;
}

}  // namespace

std::vector<std::string> DocumentsNamed(const std::vector<std::wstring>& paths) {
  std::vector<std::string> documents;
  for (const std::wstring& given : paths) {
    if (given.empty()) continue;
    // A relative path is resolved against the current directory.
    const std::wstring path = FullPath(given);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that does not exist, or cannot be read, is dropped without notice.
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Appends the folder's workbooks to `documents` after those found so far; the progress
      // callback does nothing.
      filesystem::CollectWorkbooks(text::WideToUtf8(path), documents, [](const std::string&, int) {});
    } else {
      documents.push_back(text::WideToUtf8(path));
    }
  }
  return documents;
}

std::vector<std::string> StartDocuments(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> paths;
  bool options = true;
  // Starts at 1 to skip the program's own name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::wstring& arg = arguments[i];
    if (options && arg == L"--") {
      options = false;
      continue;
    }
    // A lone "-" is taken as a path. After "--", every argument is a path: {"prog", "-v", "a.xls",
    // "--", "-b.xls"} gives a.xls and -b.xls.
    if (options && arg.size() > 1 && arg[0] == L'-') continue;
    paths.push_back(arg);
  }
  return DocumentsNamed(paths);
}

}  // namespace zumt::win32
