// Whole small files: read at once, replaced in one step, and whether a path is a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zumt::filesystem {

// The bytes of the file at `path` (UTF-8), read in binary; nothing when it
// cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Puts `bytes` in the file at `path` in one step: a fresh file is written
// beside it and renamed over it when complete, so that a reader never meets
// a half-written file. False when that fails; nothing half-written is left.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

// Whether `path` names an existing folder (following links).
bool IsDirectory(const std::string& path);

}  // namespace zumt::filesystem
