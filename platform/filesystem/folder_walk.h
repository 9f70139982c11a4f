// CollectWorkbooks: the workbooks of a folder tree, as zumt-verify and the desktop programs take them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zumt::filesystem {

// True when `name` ends, in any mix of letter case, in one of the workbook
// extensions: .xls .xlt .xlsx .xlsm .xltx .xltm .ods .ots.
bool HasWorkbookExtension(std::string_view name);

// Appends to `out` every file below `folder` (at any depth) whose name has a
// workbook extension, in byte order of the whole (UTF-8) path. Symbolic
// links to files are taken; symbolic links to folders (on Windows, any
// folder that is a reparse point: junctions too) are not followed, so a link
// back up the tree makes no loop. A folder that cannot be read is passed to
// `unreadable` with the system's error number (errno, or on Windows the
// GetLastError code; FolderErrorText words either), and the walk goes on.
void CollectWorkbooks(const std::string& folder, std::vector<std::string>& out,
                      const std::function<void(const std::string& folder, int error)>& unreadable);

// The system's own wording of an error that CollectWorkbooks passes on.
std::string FolderErrorText(int error);

}  // namespace zumt::filesystem
