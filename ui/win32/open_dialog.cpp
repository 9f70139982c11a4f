// TOpenDialog: the file dialog that picks workbooks (GetOpenFileNameW), remembering its last file and filter.
#include "ui/win32/open_dialog.h"

#include <cwchar>

#include "platform/text/wide_text.h"

namespace zumt::win32 {
namespace {

// The filter's pairs of a description and a pattern, each ending in a NUL,
// the whole in a second one.
constexpr wchar_t kFilter[] = L"Файл MS Excel\0*.xls\0Шаблон MS Excel\0*.xlt\0";

// Room for the names of a large selection: the dialog refuses one that
// does not fit rather than cutting it.
constexpr std::size_t kBufferChars = 1 << 18;

}  // namespace

std::vector<std::wstring> TOpenDialog::FilesOf(const wchar_t* buffer) {
  std::vector<std::wstring> files;
  const std::wstring first = buffer;
  const wchar_t* name = buffer + first.size() + 1;
  if (*name == L'\0') {
    if (!first.empty()) files.push_back(first);
    return files;
  }
  // A folder and the names in it; the root folder ("C:\") already ends in
  // its separator.
  const bool separated = !first.empty() && (first.back() == L'\\' || first.back() == L'/');
  for (; *name != L'\0'; name += std::wcslen(name) + 1)
    files.push_back(separated ? first + name : first + L'\\' + name);
  return files;
}

bool TOpenDialog::Execute(HWND owner, const std::function<BOOL(OPENFILENAMEW&)>& run) {
  files_.clear();
  std::wstring buffer(kBufferChars, L'\0');
  const std::wstring last = text::Utf8ToWide(fileName_);
  if (last.size() < kBufferChars - 1) last.copy(buffer.data(), last.size());

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = filterIndex_;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!run(ofn)) return false;

  std::vector<std::string> chosen;
  for (const std::wstring& file : FilesOf(buffer.c_str())) chosen.push_back(text::WideToUtf8(file));
  if (chosen.empty()) return false;
  files_ = std::move(chosen);
  fileName_ = files_.front();
  filterIndex_ = ofn.nFilterIndex;
  return true;
}

}  // namespace zumt::win32
