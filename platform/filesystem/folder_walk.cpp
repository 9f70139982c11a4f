// The workbook extensions that a folder walk takes, on every platform.
#include "platform/filesystem/folder_walk.h"

#include <algorithm>
#include <array>

namespace zumt::filesystem {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return AsciiLower(a) == b; });
}

}  // namespace

bool HasWorkbookExtension(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kExtensions = {".xls",  ".xlt",  ".xlsx", ".xlsm",
                                                                  ".xltx", ".xltm", ".ods",  ".ots"};
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [name](std::string_view ext) { return EndsWithNoCase(name, ext); });
}

}  // namespace zumt::filesystem
