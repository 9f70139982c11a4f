// The report's default place on Windows: beside the executable where a file
// can be made there, otherwise under %LOCALAPPDATA%, one folder per program.
#include <windows.h>

#include <vector>

#include "platform/filesystem/path_parts.h"
#include "platform/filesystem/report_place.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {
namespace {

constexpr PathStyle kStyle = PathStyle::Windows;

// The running executable's path; the buffer grows until the path fits.
std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return text::WideToUtf8(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= (1u << 16)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The executable's folder without a trailing separator ("C:" for a root);
// "." when the executable is unknown.
std::string ExecutableFolder(const std::string& exe) {
  for (std::size_t i = exe.size(); i > 0; --i)
    if (IsSeparator(exe[i - 1], kStyle)) return exe.substr(0, i - 1);
  return ".";
}

std::string BesidePath(const std::string& exe) { return ExecutableFolder(exe) + "\\Errors.txt"; }

// Whether a file can be made in `folder`: a file of our own, made new and
// gone again when closed, so that nothing of the test is left behind.
bool CanMakeFileIn(const std::string& folder) {
  const std::wstring probe =
      text::Utf8ToWide(folder + "\\~zumt-" + std::to_string(GetCurrentProcessId()) + ".tmp");
  const HANDLE file =
      CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;  // made by another of us
  CloseHandle(file);
  return true;
}

// "zumt-a" -> "ZUMT-A".
std::string Capitals(std::string_view program) {
  std::string name(program);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

}  // namespace

std::optional<std::string> AbsolutePathFromEnvironment(const char* name) {
  const std::wstring wideName = text::Utf8ToWide(name);
  const DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
  if (length == 0 || length >= n) return std::nullopt;
  value.resize(length);
  std::string utf8 = text::WideToUtf8(value);
  if (!IsAbsolutePath(utf8, kStyle)) return std::nullopt;
  return utf8;
}

ReportPlaceInputs CurrentReportPlaceInputs() {
  ReportPlaceInputs inputs;
  inputs.exe = ExecutablePath();
  inputs.besideWritable = !inputs.exe.empty() && CanMakeFileIn(ExecutableFolder(inputs.exe));
  inputs.localAppData = AbsolutePathFromEnvironment("LOCALAPPDATA");
  return inputs;
}

std::string ReportPathFor(const ReportPlaceInputs& inputs, std::string_view program) {
  const std::string beside = BesidePath(inputs.exe);
  if (inputs.besideWritable || !inputs.localAppData || !IsAbsolutePath(*inputs.localAppData, kStyle))
    return beside;
  return JoinPath(*inputs.localAppData, Capitals(program), kStyle) + "\\Errors.txt";
}

void MakeReportFolders(const ReportPlaceInputs& inputs, const std::string& path) {
  if (path != BesidePath(inputs.exe)) MakePrivateFolders(ParentFolder(path, kStyle));
}

void MakePrivateFolders(const std::string& dir) {
  if (!IsAbsolutePath(dir, kStyle)) return;
  // Past the root: "C:\" or "\\server\share\", which are never made.
  std::size_t end = 3;
  if (IsSeparator(dir[0], kStyle) && IsSeparator(dir[1], kStyle)) {
    std::size_t separators = 0;
    for (end = 2; end < dir.size() && separators < 2; ++end) separators += IsSeparator(dir[end], kStyle);
  }
  while (end <= dir.size()) {
    std::size_t next = end;
    while (next < dir.size() && !IsSeparator(dir[next], kStyle)) ++next;
    if (next > end) {
      // An existing folder (or anything else in the way) is left as it is.
      const std::wstring part = text::Utf8ToWide(dir.substr(0, next));
      if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
    end = next + 1;
  }
}

bool IsPortableFolder(const std::string& dir, unsigned) { return CanMakeFileIn(dir); }

}  // namespace zumt::filesystem
