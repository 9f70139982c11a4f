// DocumentsNamed and StartDocuments: the documents that dropped or given files and folders stand for.
#pragma once

#include <string>
#include <vector>

namespace zumt::win32 {

// The documents that `paths` name, in their order, as full UTF-8 paths: a
// file is itself whatever its extension; a folder stands for the workbooks
// below it, found as zumt-verify finds them (CollectWorkbooks). A path that
// names neither is left out.
std::vector<std::string> DocumentsNamed(const std::vector<std::wstring>& paths);

// The documents that the program's command line (`arguments`, the
// program's own name first) names: every argument after the first that is
// not an option ("-x", "--x") before a "--", through DocumentsNamed.
std::vector<std::string> StartDocuments(const std::vector<std::wstring>& arguments);

}  // namespace zumt::win32
