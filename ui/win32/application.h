// TApplication: the program's title on the taskbar, its message loop, and its message and error boxes.
#pragma once

#include <windows.h>

#include <string>

namespace zumt::win32 {

// The application title: the text of the taskbar button and the caption of
// the plain message boxes and the error boxes.
inline constexpr const wchar_t* kApplicationTitle =
    L"Модуль проверки по формулам логического и арифметического контроля";

// The application object. Its own window never shows on the screen: it
// stands for the program on the taskbar and in the task switcher, titled
// with the application title and bearing the icon, and owns the main window
// (an owned window gets no button of its own). Activating it, or closing it
// from the taskbar, is passed on to the main window.
class TApplication {
 public:
  explicit TApplication(HINSTANCE instance);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  HINSTANCE Instance() const { return instance_; }
  HWND Handle() const { return window_; }
  HICON Icon(bool small) const { return small ? smallIcon_ : icon_; }

  // The window that receives what the taskbar button does.
  void SetMainWindow(HWND main) { main_ = main; }
  // Processes messages until the main window is destroyed: keyboard
  // navigation between its controls as in a dialog (Tab, Shift+Tab, Enter on
  // a button).
  int Run();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND window_ = nullptr;
  HWND main_ = nullptr;
};

// The folder of the running executable, without a trailing separator (UTF-8).
std::string ExecutableDirectory();

}  // namespace zumt::win32
