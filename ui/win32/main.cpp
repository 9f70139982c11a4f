// Start-up of zumt-a.exe and zumt-b.exe: the application and its title, the main window of the edition this program was built as, the documents of the command line, and the message loop.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "editions/edition_profile.h"
#include "ui/win32/application.h"
#include "ui/win32/documents_named.h"
#include "ui/win32/un_Main.h"
#include "platform/filesystem/report_place.h"

namespace {

std::vector<std::wstring> CommandLineArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return arguments;
  for (int i = 0; i < count; ++i) arguments.emplace_back(argv[i]);
  LocalFree(argv);
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // The file dialog and the shell's "open" run shell extensions, which ask
  // for a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  const zumt::EditionProfile& edition = zumt::BuiltEdition();
  int exitCode = 0;
  {
    zumt::win32::TApplication application(instance);
    zumt::win32::TfrmMain frmMain(application, edition, zumt::filesystem::ReportPath(edition.ProgramName));
    application.SetMainWindow(frmMain.Handle());
    frmMain.OpenDocuments(zumt::win32::StartDocuments(CommandLineArguments()));
    frmMain.Show();
    exitCode = application.Run();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return exitCode;
}
