// Whole small files on Windows: ReadFile to the end, a temporary file and MoveFileExW.
#include <windows.h>

#include "platform/filesystem/whole_file.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::wstring wide = text::Utf8ToWide(path);
  const HANDLE in =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &n, nullptr)) {
      CloseHandle(in);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  CloseHandle(in);
  return bytes;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::wstring temporary =
      text::Utf8ToWide(path + "." + std::to_string(GetCurrentProcessId()) + ".tmp");
  const HANDLE out = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    ok = WriteFile(out, bytes.data(), chunk, &written, nullptr) && written > 0;
    bytes.remove_prefix(ok ? written : 0);
  }
  ok = CloseHandle(out) && ok;
  const std::wstring target = text::Utf8ToWide(path);
  ok = ok &&
       MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(text::Utf8ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace zumt::filesystem
