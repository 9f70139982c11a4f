// WindowServices: the main window's ways out to the user and the desktop, replaceable by tests.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>

#include "platform/shell/shell_open.h"

namespace zumt::win32 {

// What the window asks of the system to talk to the user and hand files
// over. An empty member means the real call (WithDefaults); tests put their
// own answers in and record what was asked.
struct WindowServices {
  // A message box, as MessageBoxW takes it; the button pressed (IDYES ...).
  std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)> Box;
  // The file dialog, as GetOpenFileNameW takes it; nonzero when confirmed.
  std::function<BOOL(OPENFILENAMEW& dialog)> OpenFileName;
  // Hands a path to the shell's "open" action (when empty, the window hands
  // it over itself, as the owner of what the shell shows).
  std::function<void(const std::string& path, shell::ShowState state)> ShellOpen;
};

// The real message box and file dialog where `services` leaves them empty.
WindowServices WithDefaults(WindowServices services);

}  // namespace zumt::win32
