// ShellOpen on Windows: ShellExecuteW's "open" with the show state asked for.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/shell/shell_open.h"
#include "platform/text/wide_text.h"

namespace zumt::shell {

void ShellOpen(const std::string& path, ShowState state, std::uintptr_t owner) {
  if (path.empty()) return;
  const std::wstring wide = text::Utf8ToWide(path);
  // Some handlers that the shell starts use COM: the thread joins an
  // apartment for the call unless it is in one already.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const int show = state == ShowState::Restore ? SW_RESTORE : SW_SHOWNORMAL;
  // The outcome is ignored, as on every platform: a missing file or a type
  // without an application is the shell's to report.
  (void)ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", wide.c_str(), nullptr, nullptr, show);
  if (SUCCEEDED(com)) CoUninitialize();
}

bool DesktopTextIsUtf8() { return false; }

}  // namespace zumt::shell
