// The Windows file system as the programs use it: the report's place, the
// folders made on the way to it, and the walk of a folder tree with
// Cyrillic names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/filesystem/folder_walk.h"
#include "platform/filesystem/report_place.h"
#include "platform/filesystem/whole_file.h"
#include "platform/text/wide_text.h"

namespace zumt::filesystem {
namespace {

using text::Utf8ToWide;
using text::WideToUtf8;

std::string TempBase() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  return WideToUtf8(std::wstring(base, n)) + "зумт " + std::to_string(GetCurrentProcessId());
}

void MakeFile(const std::string& path) {
  const HANDLE file =
      CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  CloseHandle(file);
}

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(Utf8ToWide(dir + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::string path = dir + "\\" + WideToUtf8(name);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileW(Utf8ToWide(path).c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(Utf8ToWide(dir).c_str());
}

TEST(WindowsReportPlace, BesideTheExecutableOrUnderLocalAppData) {
  const std::optional<std::string> local = "C:\\Users\\Пётр\\AppData\\Local";
  struct Case {
    const char* what;
    std::string exe;
    bool besideWritable;
    std::optional<std::string> localAppData;
    std::string report;
  } cases[] = {
      {"a folder that takes a file", "D:\\ZUMT\\zumt-a.exe", true, local, "D:\\ZUMT\\Errors.txt"},
      {"a drive's root", "D:\\zumt-a.exe", true, local, "D:\\Errors.txt"},
      {"a share", "\\\\srv\\apps\\zumt\\zumt-a.exe", true, local, "\\\\srv\\apps\\zumt\\Errors.txt"},
      {"Program Files", "C:\\Program Files\\ZUMT\\zumt-a.exe", false, local,
       "C:\\Users\\Пётр\\AppData\\Local\\ZUMT-A\\Errors.txt"},
      {"LOCALAPPDATA with a trailing separator", "C:\\P\\zumt-a.exe", false, "C:\\L\\",
       "C:\\L\\ZUMT-A\\Errors.txt"},
      {"no LOCALAPPDATA", "C:\\P\\zumt-a.exe", false, std::nullopt, "C:\\P\\Errors.txt"},
  };
  for (const Case& c : cases) {
    ReportPlaceInputs inputs;
    inputs.exe = c.exe;
    inputs.besideWritable = c.besideWritable;
    inputs.localAppData = c.localAppData;
    EXPECT_EQ(ReportPathFor(inputs, "zumt-a"), c.report) << c.what;
  }
  ReportPlaceInputs edition;
  edition.exe = "C:\\P\\zumt-b.exe";
  edition.localAppData = local;
  EXPECT_EQ(ReportPathFor(edition, "zumt-b"), "C:\\Users\\Пётр\\AppData\\Local\\ZUMT-B\\Errors.txt");
}

TEST(WindowsReportPlace, TheRunningTestsFolderTakesTheReport) {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::string path = WideToUtf8(std::wstring(exe, n));
  EXPECT_EQ(ReportPath("zumt-a"), path.substr(0, path.find_last_of("\\/")) + "\\Errors.txt");
}

TEST(WindowsReportPlace, MissingFoldersAreMade) {
  const std::string base = TempBase();
  MakePrivateFolders(base + "\\AppData\\Local\\ZUMT-A");
  EXPECT_TRUE(IsDirectory(base + "\\AppData\\Local\\ZUMT-A"));
  MakePrivateFolders(base + "\\AppData\\Local\\ZUMT-A");  // again: nothing fails
  ReportPlaceInputs inputs;
  inputs.exe = "C:\\P\\zumt-a.exe";
  inputs.localAppData = base + "\\Другой";
  const std::string report = ReportPathFor(inputs, "zumt-a");
  MakeReportFolders(inputs, report);
  EXPECT_TRUE(IsDirectory(base + "\\Другой\\ZUMT-A"));
  RemoveTree(base);
}

TEST(WindowsFolderWalk, CyrillicNamesInByteOrderWithRootsAsGiven) {
  const std::string base = TempBase();
  CreateDirectoryW(Utf8ToWide(base).c_str(), nullptr);
  CreateDirectoryW(Utf8ToWide(base + "\\Отчёты").c_str(), nullptr);
  CreateDirectoryW(Utf8ToWide(base + "\\папка.xls").c_str(), nullptr);  // a folder is no workbook
  MakeFile(base + "\\Отчёты\\форма.XLS");
  MakeFile(base + "\\Отчёты\\прочее.txt");
  MakeFile(base + "\\b.ods");
  MakeFile(base + "\\a.xlsx");
  std::vector<std::string> found;
  int errors = 0;
  CollectWorkbooks(base + "\\", found, [&errors](const std::string&, int) { ++errors; });
  EXPECT_EQ(errors, 0);
  const std::vector<std::string> expected = {base + "\\a.xlsx", base + "\\b.ods",
                                             base + "\\Отчёты\\форма.XLS"};
  EXPECT_EQ(found, expected);
  std::vector<std::string> missing;
  int missingError = 0;
  CollectWorkbooks(base + "\\нет", missing,
                   [&missingError](const std::string&, int error) { missingError = error; });
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(missingError, ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FolderErrorText(missingError).empty());
  RemoveTree(base);
}

TEST(WindowsWholeFile, ReplacedInOneStepAndReadBack) {
  const std::string base = TempBase();
  CreateDirectoryW(Utf8ToWide(base).c_str(), nullptr);
  const std::string path = base + "\\отчёт.txt";
  EXPECT_FALSE(ReadWholeFile(path));
  ASSERT_TRUE(ReplaceWholeFile(path, "one\r\n"));
  ASSERT_TRUE(ReplaceWholeFile(path, "two\n"));
  EXPECT_EQ(ReadWholeFile(path), "two\n");
  EXPECT_FALSE(ReplaceWholeFile(base + "\\нет\\x.txt", "x"));
  RemoveTree(base);
}

}  // namespace
}  // namespace zumt::filesystem
