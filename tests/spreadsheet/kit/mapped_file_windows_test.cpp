// MappedFile on Windows: the view's bytes, the errors of files that cannot be
// mapped, and an in-page error inside the view turned into zero pages and
// the changed-file error.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/kit/mapped_file.h"
#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/text/wide_text.h"

namespace zumt::spreadsheet {
namespace {

// A file under %TEMP% with a Cyrillic name, removed at the end.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& bytes) {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    path_ =
        text::WideToUtf8(std::wstring(base, n)) + name + " " + std::to_string(GetCurrentProcessId()) + ".xls";
    const HANDLE file =
        CreateFileW(text::Utf8ToWide(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  ~TempFile() { DeleteFileW(text::Utf8ToWide(path_).c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ErrorKind KindOfOpening(const std::string& path) {
  try {
    MappedFile file(path);
  } catch (const SpreadsheetError& e) {
    return e.Kind();
  }
  return ErrorKind::Damaged;  // stands for "opened"
}

TEST(MappedFileWindows, BytesOfAFileWithACyrillicName) {
  const std::string bytes(100000, 'x');
  TempFile temp("книга", bytes + "end");
  MappedFile file(temp.path());
  ASSERT_EQ(file.bytes().size(), bytes.size() + 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes().data()) + bytes.size(), 3), "end");
  EXPECT_NO_THROW(file.ThrowIfChanged());
  TempFile empty("пустая", "");
  EXPECT_EQ(MappedFile(empty.path()).bytes().size(), 0u);
}

TEST(MappedFileWindows, FilesThatCannotBeMapped) {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(KindOfOpening("C:\\нет такой папки\\книга.xls"), ErrorKind::Missing);
  EXPECT_EQ(KindOfOpening(text::WideToUtf8(windows) + "\\нет такой книги.xls"), ErrorKind::Missing);
  EXPECT_EQ(KindOfOpening(text::WideToUtf8(windows)), ErrorKind::Unreadable);  // a folder
}

// What a share that goes away does to a read of the view: the system raises
// EXCEPTION_IN_PAGE_ERROR at the address read. Raised here by hand at an
// address inside the view, it must leave the reader zeros to go on over and
// the note that makes the caller discard them.
TEST(MappedFileWindows, AnInPageErrorBecomesZerosAndTheChangedFileError) {
  TempFile temp("книга", std::string(200000, 'x'));
  MappedFile file(temp.path());
  const std::uint8_t* data = file.bytes().data();
  ASSERT_EQ(data[150000], 'x');
  const ULONG_PTR information[3] = {0, reinterpret_cast<ULONG_PTR>(data + 150000), 0xC000020C};
  RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, information);
  EXPECT_EQ(data[150000], 0);
  EXPECT_EQ(data[0], 0);  // the whole view is given up
  try {
    file.ThrowIfChanged();
    ADD_FAILURE() << "no error";
  } catch (const SpreadsheetError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::Changed);
    EXPECT_EQ(std::string(e.what()), "the file changed while it was read: " + temp.path());
  }
  // A mapping made afterwards reads the file and knows of no change.
  MappedFile again(temp.path());
  EXPECT_NO_THROW(again.ThrowIfChanged());
  EXPECT_EQ(again.bytes()[150000], 'x');
}

}  // namespace
}  // namespace zumt::spreadsheet
