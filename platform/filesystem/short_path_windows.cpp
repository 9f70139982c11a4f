// ShortDirectoryForm on Windows: GetShortPathNameW of an existing directory.
#include <windows.h>

#include <string>

#include "platform/filesystem/short_path.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {

std::string ShortDirectoryForm(const std::string& directory) {
  if (directory.empty()) return {};
  const std::wstring wide = text::Utf8ToWide(directory);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
  // The size asked for includes the terminating null; a path that grows
  // between the two calls (a rename) is asked for again.
  std::wstring shortForm(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD n = GetShortPathNameW(wide.c_str(), shortForm.data(), static_cast<DWORD>(shortForm.size()));
    if (n == 0) return {};
    if (n < shortForm.size()) {
      shortForm.resize(n);
      return text::WideToUtf8(shortForm);
    }
    shortForm.assign(n, L'\0');
  }
  return {};
}

}  // namespace zumt::filesystem
