// TfrmMain: the main window in plain Win32, its controls and the handlers of its commands.
#include "ui/win32/un_Main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/regional/regional.h"
#include "platform/shell/shell_open.h"
#include "ui/win32/documents_named.h"
#include "platform/text/wide_text.h"
#include "verification/error_box_text.h"
#include "verification/verification_run.h"

namespace zumt::win32 {
namespace {

constexpr wchar_t kClassName[] = L"TfrmMain";

constexpr wchar_t kCloseCaption[] = L"Сообщение";
constexpr wchar_t kCloseText[] = L"Вы действительно хотите выйти из программы?";
constexpr wchar_t kAddCaption[] = L"Добавить/Заменить файлы";
constexpr wchar_t kAddText[] =
    L"Вы хотите добавить файлы к уже выбранным или произвести замену?\n\rДля замены нажмите кнопку Нет";
constexpr wchar_t kRemoveCaption[] = L"Удалить файлы из списка";
constexpr wchar_t kRemoveText[] = L"Удалить выделенные файлы из списка?\n\rДля удаления нажмите кнопку Да";
constexpr wchar_t kNothingCaption[] = L"Файлы не выбраны";
constexpr wchar_t kNothingText[] = L"Файлы для удаления не выбраны.";
constexpr char kManualName[] = "Руководство пользователя.doc";
constexpr wchar_t kListName[] = L"Список документов";

constexpr int kClientWidth = 662;
constexpr int kClientHeight = 187;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

// Control identifiers (clear of IDOK and IDCANCEL, which the dialog
// keyboard sends for Enter and Escape outside a button).
enum ControlId {
  kFillForm = 101,
  kChoiceFile,
  kVerificationData,
  kQuit,
  kCheckAll,
  kUncheckAll,
  kInvertCheck,
  kCleanList,
  kHelp,
  kList = 120,
};

// The buttons in tab order, the list standing between the large and the
// small ones; pixels at 96 dots per inch, relative to the client area.
struct ButtonSpec {
  ControlId id;
  ButtonPicture picture;
  const wchar_t* text;  // the caption of a large button, the hint of a small one
  int x, y, width, height;
  bool large;
};
constexpr ButtonSpec kButtons[] = {
    {kFillForm, ButtonPicture::FillForm, L"Заполнить форму", 8, 8, 145, 33, true},
    {kChoiceFile, ButtonPicture::ChoiceFile, L"Выбор файлов", 8, 48, 145, 33, true},
    {kVerificationData, ButtonPicture::Verification, L"Проверка по ЗУРВЕ", 8, 88, 145, 33, true},
    {kQuit, ButtonPicture::Quit, L"Завершить работу", 8, 128, 145, 33, true},
    {kCheckAll, ButtonPicture::CheckAll, L"Выбрать все", 616, 8, 38, 33, false},
    {kUncheckAll, ButtonPicture::UncheckAll, L"Отменить все", 616, 41, 38, 36, false},
    {kInvertCheck, ButtonPicture::InvertCheck, L"Инвертировать выбранное", 616, 77, 38, 33, false},
    {kCleanList, ButtonPicture::CleanList, L"Удалить выделенные файлы из списка", 616, 111, 38, 33, false},
    {kHelp, ButtonPicture::Help, L"Руководство пользователя", 616, 144, 38, 33, false},
};
constexpr int kLargeButtons = 4;
constexpr RECT kListBevel{160, 9, 160 + 447, 9 + 169};
constexpr int kBevel = 2;        // the soft bevel around the list
constexpr int kItemHeight = 13;  // an entry of the list, and its check box

// The per-monitor scaling calls of newer systems, where they exist.
UINT DpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi) {
    if (const UINT dpi = getDpi(window)) return dpi;
  }
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Sizes `window` so that its client area is `width` x `height`, by the
// frame it has now (whatever scale the system gives the frame).
void SetClientSize(HWND window, int width, int height) {
  RECT outer{}, inner{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &inner);
  const int frameWidth = (outer.right - outer.left) - inner.right;
  const int frameHeight = (outer.bottom - outer.top) - inner.bottom;
  SetWindowPos(window, nullptr, 0, 0, width + frameWidth, height + frameHeight,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// The wait cursor of a verification run, put back on every way out.
class WaitCursor {
 public:
  WaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(old_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR old_;
};

}  // namespace

TfrmMain::TfrmMain(TApplication& application, const EditionProfile& edition, std::string reportPath,
                   WindowServices services)
    : TfrmMain(application, std::make_unique<VerificationCore>(edition, std::move(reportPath)),
               std::move(services)) {}

TfrmMain::TfrmMain(TApplication& application, std::unique_ptr<VerificationCore> core, WindowServices services)
    : application_(application), core_(std::move(core)), services_(WithDefaults(std::move(services))) {
  // The shell's "open" with this window as the owner of what it shows.
  if (!services_.ShellOpen)
    services_.ShellOpen = [this](const std::string& path, shell::ShowState state) {
      shell::ShellOpen(path, state, reinterpret_cast<std::uintptr_t>(window_));
    };
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  // A dialog of a class of its own: the dialog manager keeps the keyboard
  // (Tab between the controls, the focused button drawn as the one Enter
  // presses, the focus kept across activations) as in any dialog.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = application.Instance();
  wc.hIcon = application.Icon(false);
  wc.hIconSm = application.Icon(true);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  const std::wstring caption = text::Utf8ToWide(core_->Edition().WindowCaption);
  window_ = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            kClientWidth, kClientHeight, application.Handle(), nullptr, application.Instance(),
                            this);
  dpi_ = DpiOf(window_);
  CreateControls();
  Scale(dpi_);
  FormCreate();
}

TfrmMain::~TfrmMain() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
}

void TfrmMain::CreateControls() {
  const HINSTANCE instance = application_.Instance();
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                             instance, nullptr);
  // Created in tab order: the dialog keyboard follows the creation order.
  for (int i = 0; i < 9; ++i) {
    const ButtonSpec& spec = kButtons[i];
    if (i == kLargeButtons) {
      CheckListBox1_.Create(window_, kList, instance);
      SetWindowTextW(CheckListBox1_.Handle(), kListName);
    }
    // A small button shows its picture only, at the bottom of its face; its
    // hint is its text all the same, which screen readers read as its name.
    const DWORD kind = (spec.large ? BS_PUSHBUTTON : BS_PUSHBUTTON | BS_ICON | BS_BOTTOM | BS_CENTER);
    buttons_[i] = CreateWindowExW(0, WC_BUTTONW, spec.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 0, 0, 0,
                                  0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance,
                                  nullptr);
    if (!spec.large) {
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof(tool);
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = window_;
      tool.uId = reinterpret_cast<UINT_PTR>(buttons_[i]);
      tool.lpszText = const_cast<wchar_t*>(spec.text);
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
}

void TfrmMain::Scale(UINT dpi) {
  dpi_ = dpi;
  HFONT old = font_;
  // "MS Sans Serif" at 8 points: 11 pixels high at 96 dots per inch.
  font_ = CreateFontW(-MulDiv(8, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  pictures_.Load(application_.Instance(), dpi);
  for (int i = 0; i < 9; ++i) {
    const ButtonSpec& spec = kButtons[i];
    HWND button = buttons_[i];
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetWindowPos(button, nullptr, Px(spec.x), Px(spec.y), Px(spec.width), Px(spec.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (spec.large) {
      BUTTON_IMAGELIST images{};
      images.himl = pictures_.List(spec.picture);
      images.margin = RECT{Px(4), 0, 0, 0};
      images.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
      SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    } else {
      SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(pictures_.Icon(spec.picture)));
    }
  }
  SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  const int bevel = Px(kBevel);
  SetWindowPos(CheckListBox1_.Handle(), nullptr, Px(kListBevel.left) + bevel, Px(kListBevel.top) + bevel,
               Px(kListBevel.right - kListBevel.left) - 2 * bevel, Px(kListBevel.bottom - kListBevel.top) - 2 * bevel,
               SWP_NOZORDER | SWP_NOACTIVATE);
  CheckListBox1_.SetMetrics(font_, Px(kItemHeight), Px(kItemHeight));
  if (CheckListBox1_.Count() > 0) FitHorizontalExtent();
  SetClientSize(window_, Px(kClientWidth), Px(kClientHeight));
  for (HWND button : buttons_) InvalidateRect(button, nullptr, TRUE);
  InvalidateRect(window_, nullptr, TRUE);
  if (old) DeleteObject(old);
}

// The window, frame included, in the middle of the whole desktop (all
// monitors together), never at a negative position.
void TfrmMain::Show() {
  RECT rect{};
  GetWindowRect(window_, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int x = left + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
  int y = top + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
  x = x < 0 ? 0 : x;
  y = y < 0 ? 0 : y;
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(buttons_[0]);
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TfrmMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TfrmMain*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefDlgProcW(hwnd, message, wParam, lParam);
  return self->Proc(message, wParam, lParam);
}

LRESULT TfrmMain::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Command(LOWORD(wParam));
      return 0;
    case WM_MEASUREITEM:
      if (wParam == kList) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(Px(kItemHeight));
      return TRUE;
    case WM_DRAWITEM:
      if (wParam == kList) CheckListBox1_.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_PAINT:
      Paint();
      return 0;
    case kListDblClick:
      Guarded([this] { CheckListBox1DblClick(); });
      return 0;
    case kListKeyDown:
      Guarded([this, wParam] { CheckListBox1KeyDown(wParam); });
      return 0;
    case WM_DROPFILES:
      Guarded([this, wParam] { FormDragDrop(reinterpret_cast<HDROP>(wParam)); });
      return 0;
    case WM_CLOSE: {
      bool close = false;
      Guarded([this, &close] { close = FormClose(); });
      if (close) DestroyWindow(window_);
      return 0;
    }
    case WM_SETTINGCHANGE:
      // The dates and times of the report follow the regional settings as
      // they stand: read again when they change.
      if (lParam == 0 || std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"intl")
        regional::ReloadRegionalSettings();
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      Scale(HIWORD(wParam));
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return DefDlgProcW(window_, message, wParam, lParam);
}

// The soft bevel around the list, drawn on the window's face.
void TfrmMain::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT bevel{Px(kListBevel.left), Px(kListBevel.top), Px(kListBevel.right), Px(kListBevel.bottom)};
  DrawEdge(dc, &bevel, EDGE_ETCHED, BF_RECT | BF_SOFT);
  EndPaint(window_, &ps);
}

void TfrmMain::Command(int id) {
  switch (id) {
    case kFillForm: return Guarded([this] { btnFillFormClick(); });
    case kChoiceFile: return Guarded([this] { btnChoiceFileClick(); });
    case kVerificationData: return Guarded([this] { btnVerificationDataClick(); });
    case kQuit: return Guarded([this] { btnQuitClick(); });
    case kCheckAll: return Guarded([this] { btnCheckAllClick(); });
    case kUncheckAll: return Guarded([this] { btnUncheckAllClick(); });
    case kInvertCheck: return Guarded([this] { btnInvertCheckClick(); });
    case kCleanList: return Guarded([this] { btnCleanListClick(); });
    case kHelp: return Guarded([this] { btnHelpClick(); });
    default: return;
  }
}

void TfrmMain::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowMessage(ErrorBoxText(e.what()), MB_OK | MB_ICONSTOP);
  } catch (...) {
    ShowMessage(ErrorBoxText(kUnknownError), MB_OK | MB_ICONSTOP);
  }
}

int TfrmMain::AskYesNo(const wchar_t* caption, const wchar_t* text) {
  return services_.Box(window_, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
}

void TfrmMain::ShowMessage(const std::string& text, UINT flags) {
  services_.Box(window_, text::Utf8ToWide(text), kApplicationTitle, flags);
}

void TfrmMain::FitHorizontalExtent() { CheckListBox1_.SetHorizontalExtent(CheckListBox1_.WidestText() + 2); }

// The list is made with multiple (extended) selection from the start: a
// list box cannot change its selection kind once it exists.
void TfrmMain::FormCreate() { DragAcceptFiles(window_, TRUE); }

bool TfrmMain::FormClose() {
  if (AskYesNo(kCloseCaption, kCloseText) != IDYES) return false;
  if (core_->FormConnection().IsOpen()) core_->FormConnection().Close();
  return true;
}

void TfrmMain::btnQuitClick() { SendMessageW(window_, WM_CLOSE, 0, 0); }

void TfrmMain::btnFillFormClick() {
  if (!OpenDialog1_.Execute(window_, services_.OpenFileName)) return;
  services_.ShellOpen(OpenDialog1_.FileName(), shell::ShowState::Normal);
}

void TfrmMain::btnHelpClick() {
  services_.ShellOpen(ExecutableDirectory() + "\\" + kManualName, shell::ShowState::Restore);
}

void TfrmMain::btnVerificationDataClick() {
  WaitCursor wait;
  RunServices services;
  services.ShowMessage = [this](const std::string& text) { ShowMessage(text, MB_OK); };
  services.ShellOpen = services_.ShellOpen;
  const CheckListDocuments documents(CheckListBox1_);
  RunVerification(*core_, documents, services);
}

void TfrmMain::btnChoiceFileClick() {
  if (FilesChosen) {
    // Yes adds, No replaces; a box closed without either (Escape, where the
    // system's box takes it, or a box that could not be shown) ends the
    // command with the list as it was.
    const int answer = AskYesNo(kAddCaption, kAddText);
    if (answer != IDYES && answer != IDNO) return;
    if (answer == IDNO) {
      FilesChosen = false;
      CheckListBox1_.Clear();
    }
  }
  if (!OpenDialog1_.Execute(window_, services_.OpenFileName)) return;
  FilesChosen = true;
  CheckListBox1_.Append(OpenDialog1_.Files(), false);
  FitHorizontalExtent();
}

void TfrmMain::btnCheckAllClick() {
  for (std::size_t i = 0, n = CheckListBox1_.Count(); i < n; ++i) CheckListBox1_.SetChecked(i, true);
}

void TfrmMain::btnUncheckAllClick() {
  for (std::size_t i = 0, n = CheckListBox1_.Count(); i < n; ++i) CheckListBox1_.SetChecked(i, false);
}

void TfrmMain::btnInvertCheckClick() {
  for (std::size_t i = 0, n = CheckListBox1_.Count(); i < n; ++i) CheckListBox1_.Toggle(i);
}

void TfrmMain::btnCleanListClick() {
  if (CheckListBox1_.SelectedCount() > 0) {
    if (AskYesNo(kRemoveCaption, kRemoveText) == IDYES) CheckListBox1_.RemoveSelected();
  } else {
    services_.Box(window_, kNothingText, kNothingCaption, MB_OK | MB_ICONQUESTION);
  }
  FilesChosen = CheckListBox1_.Count() > 0;
}

void TfrmMain::CheckListBox1DblClick() {
  const int current = CheckListBox1_.CurrentIndex();
  if (current < 0) return;
  services_.ShellOpen(CheckListBox1_.Path(static_cast<std::size_t>(current)), shell::ShowState::Normal);
}

void TfrmMain::CheckListBox1KeyDown(WPARAM key) {
  if (key == VK_DELETE) btnCleanListClick();
  if (key == VK_RETURN) CheckListBox1DblClick();
}

void TfrmMain::FormDragDrop(HDROP drop) {
  std::vector<std::wstring> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
    paths.push_back(std::move(path));
  }
  DragFinish(drop);
  const std::vector<std::string> documents = DocumentsNamed(paths);
  if (documents.empty()) return;
  CheckListBox1_.Append(documents, false);
  FilesChosen = true;
  FitHorizontalExtent();
}

void TfrmMain::OpenDocuments(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  CheckListBox1_.Append(paths, true);
  FilesChosen = true;
  FitHorizontalExtent();
}

}  // namespace zumt::win32
