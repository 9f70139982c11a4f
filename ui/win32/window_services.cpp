// WindowServices: the main window's ways out to the user and the desktop, replaceable by tests.
#include "ui/win32/window_services.h"

namespace zumt::win32 {

WindowServices WithDefaults(WindowServices services) {
  if (!services.Box)
    services.Box = [](HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
      return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    };
  if (!services.OpenFileName) services.OpenFileName = [](OPENFILENAMEW& dialog) { return GetOpenFileNameW(&dialog); };
  return services;
}

}  // namespace zumt::win32
