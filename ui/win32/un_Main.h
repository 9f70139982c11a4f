// TfrmMain: the main window in plain Win32, its controls and the handlers of its commands.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editions/edition_profile.h"
#include "ui/win32/application.h"
#include "ui/win32/button_pictures.h"
#include "ui/win32/check_list_box.h"
#include "ui/win32/open_dialog.h"
#include "ui/win32/window_services.h"
#include "verification/verification_core.h"

namespace zumt::win32 {

// The program's one window, frmMain: four command buttons with pictures on
// the left, the document list in the middle, five picture-only buttons with
// tooltips on the right, the file dialog, and the non-visual verification
// part (the connection, the query and their fields). Fixed in size, laid
// out at 96 dots per inch and scaled to the monitor it is on. Every command
// is a handler method below.
class TfrmMain {
 public:
  // The real window: workbooks through the edition's data source, the
  // report at `reportPath`.
  TfrmMain(TApplication& application, const EditionProfile& edition, std::string reportPath,
           WindowServices services = {});
  // Any verification part (tests give one over in-memory workbooks).
  TfrmMain(TApplication& application, std::unique_ptr<VerificationCore> core, WindowServices services = {});
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  HWND Handle() const { return window_; }
  VerificationCore& Core() { return *core_; }
  TOpenDialog& OpenDialog1() { return OpenDialog1_; }
  TCheckListBox& CheckListBox1() { return CheckListBox1_; }
  // True once files have been added, as long as the list is not emptied.
  bool FilesChosen = false;

  // Shows the window in the middle of the whole desktop, focus on
  // "Заполнить форму".
  void Show();
  // Documents given on the command line: appended marked.
  void OpenDocuments(const std::vector<std::string>& paths);

  // Handlers of the window's events and commands.
  void FormCreate();
  bool FormClose();  // true to close
  void btnQuitClick();
  void btnFillFormClick();
  void btnVerificationDataClick();
  void btnHelpClick();
  void btnChoiceFileClick();
  void btnCheckAllClick();
  void btnUncheckAllClick();
  void btnInvertCheckClick();
  void btnCleanListClick();
  void CheckListBox1DblClick();
  // Delete asks to remove the selected entries, Enter opens the current one.
  void CheckListBox1KeyDown(WPARAM key);
  // Files and folders dropped on the window: appended unchecked.
  void FormDragDrop(HDROP drop);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Places and sizes everything for `dpi`: controls, fonts, pictures, the
  // list's entry height and the window's frame around its client area.
  void Scale(UINT dpi);
  int Px(int pixelsAt96) const { return MulDiv(pixelsAt96, static_cast<int>(dpi_), 96); }
  void Command(int id);
  void Paint();
  // Runs a handler; an error leaving it goes to the error box and the
  // window goes on.
  void Guarded(const std::function<void()>& handler);
  // A question with Yes (the default) and No and the question icon; the
  // box's answer (IDYES, IDNO, or another value when neither was given).
  int AskYesNo(const wchar_t* caption, const wchar_t* text);
  // A box with the application title as its caption.
  void ShowMessage(const std::string& text, UINT flags);
  // The list's horizontal extent: its widest text plus 2 pixels.
  void FitHorizontalExtent();

  TApplication& application_;
  std::unique_ptr<VerificationCore> core_;
  WindowServices services_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  HWND buttons_[9] = {};
  TCheckListBox CheckListBox1_;
  TOpenDialog OpenDialog1_;
  ButtonPictures pictures_;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
};

}  // namespace zumt::win32
