// TOpenDialog: the file dialog that picks workbooks (GetOpenFileNameW), remembering its last file and filter.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>
#include <vector>

namespace zumt::win32 {

// The window's one file dialog, shared by "Заполнить форму" and "Выбор
// файлов": workbooks ("*.xls", preselected the first time) or templates
// ("*.xlt"), several at once, the read-only box hidden, resizable; a typed
// name of a file that does not exist is taken like any other. Each opening
// starts from the first file and the filter of the last confirmed one; a
// cancelled opening changes neither.
class TOpenDialog {
 public:
  // Shows the dialog, modal to `owner`, through `run` (GetOpenFileNameW);
  // true when the user confirmed.
  bool Execute(HWND owner, const std::function<BOOL(OPENFILENAMEW&)>& run);

  // Of the last confirmed opening: the chosen files (UTF-8 full paths, in
  // the order the dialog returned them) and the first of them.
  const std::vector<std::string>& Files() const { return files_; }
  const std::string& FileName() const { return fileName_; }
  DWORD FilterIndex() const { return filterIndex_; }  // 1: "*.xls", 2: "*.xlt"

  // The files that a confirmed dialog's buffer names: one full path, or a
  // folder followed by the names chosen in it; each ends in a NUL and the
  // whole in a second one.
  static std::vector<std::wstring> FilesOf(const wchar_t* buffer);

 private:
  std::vector<std::string> files_;
  std::string fileName_;
  DWORD filterIndex_ = 1;
};

}  // namespace zumt::win32
