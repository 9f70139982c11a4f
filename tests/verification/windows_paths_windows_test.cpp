// Windows paths through the connection string and the report: drives, UNC
// roots, "/" and "\" mixed, Cyrillic names, a drive's root with its doubled
// separator, a folder without a short form; and the report file's errors as
// Windows causes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/filesystem/short_path.h"
#include "platform/text/codepage.h"
#include "platform/text/wide_text.h"
#include "verification/report_file.h"
#include "verification/report_rendering.h"
#include "verification/verification_core.h"

namespace zumt {
namespace {

using text::Utf8ToWide;
using text::WideToUtf8;

// A connection that opens whatever it is given and remembers the string.
class RecordingConnection : public Connection {
 public:
  void SetConnectionString(const std::string& text) override { text_ = text; }
  const std::string& ConnectionString() const override { return text_; }
  void Open() override { open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

 private:
  std::string text_;
  bool open_ = false;
};

// A fresh folder under %TEMP% with a Cyrillic name, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    path_ = WideToUtf8(std::wstring(base, n)) + "зумт тест " + std::to_string(GetCurrentProcessId());
    CreateDirectoryW(Utf8ToWide(path_).c_str(), nullptr);
  }
  ~TempFolder() {
    for (const std::string& file : files_) {
      SetFileAttributesW(Utf8ToWide(file).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(Utf8ToWide(file).c_str());
    }
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW(Utf8ToWide(*it).c_str());
    RemoveDirectoryW(Utf8ToWide(path_).c_str());
  }
  const std::string& path() const { return path_; }
  std::string Folder(const std::string& name) {
    folders_.push_back(path_ + "\\" + name);
    CreateDirectoryW(Utf8ToWide(folders_.back()).c_str(), nullptr);
    return folders_.back();
  }
  std::string File(const std::string& path, const std::string& bytes) {
    files_.push_back(path);
    const HANDLE file =
        CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }
  void Forget(const std::string& path) { files_.push_back(path); }

 private:
  std::string path_;
  std::vector<std::string> files_, folders_;
};

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  const HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(file);
  return bytes;
}

struct Connected {
  bool open;
  std::string fileName, directory, connection;
};

Connected Connect(const std::string& path) {
  VerificationCore core(EditionA(), std::make_unique<RecordingConnection>(), nullptr, "unused.txt");
  Connected result;
  result.open = core.ConnectToForm(path);
  result.fileName = core.FormFileName;
  result.directory = core.FormDir;
  result.connection = core.FormConnectionString;
  return result;
}

TEST(WindowsPaths, ConnectionStrings) {
  TempFolder tmp;
  const std::string cyrillic = tmp.Folder("Отчёты 2009");
  const std::string shortCyrillic = filesystem::ShortDirectoryForm(cyrillic);
  ASSERT_FALSE(shortCyrillic.empty());
  const std::string mixedPath = tmp.path() + "/Отчёты 2009\\форма №1.xls";
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::string drive = WideToUtf8(std::wstring(windows, 2));  // "C:"
  struct Case {
    const char* what;
    std::string path;
    std::string fileName;
    std::string directory;
  } cases[] = {
      {"Cyrillic folder and name", cyrillic + "\\форма 12.xls", "форма 12.xls", shortCyrillic},
      {"\"/\" and \"\\\" mixed", mixedPath, "форма №1.xls",
       filesystem::ShortDirectoryForm(tmp.path() + "/Отчёты 2009")},
      {"a drive's root keeps its separator", drive + "\\form.xls", "form.xls", drive + "\\"},
      {"a folder that does not exist has no short form", drive + "\\нет такой папки\\f.xls", "f.xls", ""},
      {"a share that cannot be reached has no short form", "\\\\nosuchserver\\share\\f.xls", "f.xls", ""},
      {"a bare file name", "form.xls", "form.xls", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Connected got = Connect(c.path);
    EXPECT_TRUE(got.open);
    EXPECT_EQ(got.fileName, c.fileName);
    EXPECT_EQ(got.directory, c.directory);
    EXPECT_EQ(got.connection,
              "DSN=DataWela;DBQ=" + c.directory + "\\" + c.fileName + ";DefaultDir=" + c.directory + ";");
  }
  // The root's doubled separator, as the connection string carries it.
  EXPECT_EQ(Connect(drive + "\\form.xls").connection,
            "DSN=DataWela;DBQ=" + drive + "\\\\form.xls;DefaultDir=" + drive + "\\;");
}

// The short form names the same folder: a file made through the long name
// is found through the short one.
TEST(WindowsPaths, ShortFormReachesTheFolder) {
  TempFolder tmp;
  const std::string folder = tmp.Folder("Очень длинное имя папки с пробелами");
  tmp.File(folder + "\\книга.xls", "x");
  const std::string shortForm = filesystem::ShortDirectoryForm(folder);
  ASSERT_FALSE(shortForm.empty());
  EXPECT_EQ(ReadBytes(shortForm + "\\книга.xls"), "x");
  EXPECT_EQ(filesystem::ShortDirectoryForm(folder + "\\книга.xls"), "");  // a file is no folder
}

// An entry for a document in a Cyrillic folder, written to a report in a
// Cyrillic folder: the path in Windows-1251, CR LF, nothing else around it.
TEST(WindowsPaths, ReportInACyrillicFolder) {
  TempFolder tmp;
  const std::string report = tmp.Folder("Отчёт") + "\\Errors.txt";
  tmp.Forget(report);
  VerificationCore core(EditionA(), std::make_unique<RecordingConnection>(), nullptr, report);
  core.CurrentFile = "D:\\Формы\\форма №1.xls";
  core.Verification(true, "");
  const std::string bytes = ReadBytes(report);
  EXPECT_TRUE(bytes.starts_with(text::Utf8ToCp1251("Файл: D:\\Формы\\форма №1.xls\r\nДата: "))) << bytes;
  EXPECT_TRUE(bytes.ends_with(".\r\n\r\n\r\n\r\n"));
  EXPECT_EQ(bytes.find("\r\r"), std::string::npos);  // binary: no CR added before a CR LF
  // The desktop reads Windows-1251 as it is: the shell gets the report itself.
  EXPECT_EQ(ReportForDesktop(report, EditionA()), report);
}

// The report's errors as Windows gives them.
TEST(WindowsPaths, ReportFileErrorsByCause) {
  TempFolder tmp;
  const std::string readOnly = tmp.File(tmp.path() + "\\только чтение.txt", "old");
  SetFileAttributesW(Utf8ToWide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
  // Whether the system enforces the attribute for this process (wine run
  // by root maps it to permission bits that root passes by).
  const HANDLE probe = CreateFileW(Utf8ToWide(readOnly).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  const bool readOnlyEnforced = probe == INVALID_HANDLE_VALUE;
  if (!readOnlyEnforced) CloseHandle(probe);
  const std::string held = tmp.File(tmp.path() + "\\занят.txt", "entry being written");
  const HANDLE writer = CreateFileW(Utf8ToWide(held).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const std::string fresh = tmp.path() + "\\новый.txt";
  tmp.Forget(fresh);
  struct Case {
    const char* what;
    std::string report;
    ReportFile::Mode mode;
    std::string message;
  } cases[] = {
      {"missing folder, create", tmp.path() + "\\нет\\Errors.txt", ReportFile::Mode::Create,
       "Invalid filename"},
      {"missing folder, append", tmp.path() + "\\нет\\Errors.txt", ReportFile::Mode::Append,
       "Invalid filename"},
      {"report vanished before appending", tmp.path() + "\\Errors.txt", ReportFile::Mode::Append,
       "File not found"},
      {"read-only report", readOnly, ReportFile::Mode::Create, "File access denied"},
      {"the report is a folder", tmp.path(), ReportFile::Mode::Create, "File access denied"},
      {"another program writes the report", held, ReportFile::Mode::Create, "I/O error 32"},
      {"a writable report", fresh, ReportFile::Mode::Create, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.report == readOnly && !readOnlyEnforced) {
      std::printf("the read-only attribute is not enforced here; \"%s\" skipped\n", c.what);
      continue;
    }
    std::string message;
    try {
      ReportFile file(c.report, c.mode);
      file.AddLine("строка");
      file.Close();
    } catch (const ReportFileError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }
  CloseHandle(writer);
  if (readOnlyEnforced) {
    EXPECT_EQ(ReadBytes(readOnly), "old");
  }
  EXPECT_EQ(ReadBytes(held), "entry being written");  // refused before anything was cut
  EXPECT_EQ(ReadBytes(fresh), text::Utf8ToCp1251("строка\r\n"));
}

// While an entry is written, others may read the report but not write it;
// closed between entries, anyone may.
TEST(WindowsPaths, ReportIsSharedForReadingOnlyWhileAnEntryIsWritten) {
  TempFolder tmp;
  const std::string report = tmp.path() + "\\Errors.txt";
  tmp.Forget(report);
  const std::wstring wide = Utf8ToWide(report);
  {
    ReportFile file(report, ReportFile::Mode::Create);
    const HANDLE reader = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    const HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    file.AddLine("первая");
    file.Close();
  }
  const HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // A first entry written over a longer report leaves nothing of it.
  tmp.File(report, std::string(1000, 'o'));
  {
    ReportFile file(report, ReportFile::Mode::Create);
    file.AddLine("новая");
    file.Close();
  }
  EXPECT_EQ(ReadBytes(report), text::Utf8ToCp1251("новая\r\n"));
}

}  // namespace
}  // namespace zumt
