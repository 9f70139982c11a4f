// TApplication: the program's title on the taskbar, its message loop, and its message and error boxes.
#include "ui/win32/application.h"

#include "ui/win32/resource_ids.h"
#include "platform/text/wide_text.h"

namespace zumt::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ZumtApplication";

}  // namespace

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {
  icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_ZUMT), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_ZUMT), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon_;
  wc.hIconSm = smallIcon_;
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  // A popup of no size in the middle of the screen: visible, so that the
  // taskbar shows it, and never seen.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  window_ = CreateWindowExW(WS_EX_APPWINDOW, kClassName, kApplicationTitle, WS_POPUP | WS_SYSMENU, x, y, 0, 0,
                            nullptr, nullptr, instance, this);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  ShowWindow(window_, SW_SHOWNOACTIVATE);
}

TApplication::~TApplication() {
  if (window_) DestroyWindow(window_);
  if (icon_) DestroyIcon(icon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* app = reinterpret_cast<TApplication*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const HWND main = app ? app->main_ : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // The taskbar button or the task switcher chose the program: the main
      // window, or the box or dialog it is waiting for, comes forward.
      if (LOWORD(wParam) != WA_INACTIVE && main && IsWindow(main)) {
        const HWND popup = GetLastActivePopup(main);
        SetActiveWindow(popup && IsWindowEnabled(popup) ? popup : main);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (main) PostMessageW(main, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int TApplication::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (main_ && IsWindow(main_) && IsDialogMessageW(main_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

std::string ExecutableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);  // a long path: try again with more room
  }
  const std::size_t cut = path.find_last_of(L"\\/");
  return text::WideToUtf8(cut == std::wstring::npos ? std::wstring() : path.substr(0, cut));
}

}  // namespace zumt::win32
