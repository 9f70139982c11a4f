// ShellOpen: hands a path to the desktop's "open" action.
#pragma once

#include <cstdint>
#include <string>

namespace zumt::shell {

// How the opened document's window should appear: SW_SHOWNORMAL and
// SW_RESTORE on Windows. The Linux desktop opener takes no show state.
enum class ShowState { Normal, Restore };

// Hands a path (UTF-8) to the desktop's "open" action and returns at once;
// the outcome is ignored (a missing file is the opener's to report). On
// Windows this is ShellExecuteW with `owner` (the main window's HWND, or 0)
// as the owner of anything the shell shows, no parameters and no working
// folder; elsewhere `owner` is not used.
void ShellOpen(const std::string& path, ShowState state, std::uintptr_t owner = 0);

// Whether the desktop's text viewers take plain text as UTF-8 (Linux), so
// that a Windows-1251 file is shown garbled there; false where the desktop
// reads the user's own 8-bit code page (Windows).
bool DesktopTextIsUtf8();

}  // namespace zumt::shell
